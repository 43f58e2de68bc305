// UnZip and the extraction settings of the component.
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"
#include "zip/containers/wildcard.h"
#include "zip/errors.h"
#include "zip/extract/extract_run.h"
#include "zip/zip_extractor.h"

namespace zip {

int32_t TZipExtractor::UnZip() {
  LoadDirectory();
  OpenArchive();
  TExtractRun run(*this);
  int32_t extracted = run.Execute();
  // After an exception the archive stays open until the next operation on
  // the component closes or reuses it.
  CloseArchive();
  return extracted;
}

// The first pattern that matches the entry's Directory and FileName selects
// it; stored names use "\" as the separator, so patterns must too, and the
// matcher lowers the letters A to Z of both sides.
bool TZipExtractor::SelectedBySettings(const TZipHeaderInfo& entry) const {
  if (DoAll) return true;
  std::string name = entry.Directory() + entry.FileName();
  for (const std::string& pattern : FilesList)
    if (WildcardMatch(pattern, name)) return true;
  return false;
}

void TZipExtractor::SetDestDir(const std::string& value) {
  std::string directory = value;
  if (value == "?") {
    std::string start = platform::DirectoryExists(destDir_) ? destDir_ : platform::GetCurrentDir();
    std::optional<std::string> chosen = platform::ShowSelectDirectory(start);
    if (!chosen) throw EUserCanceled(texts::kUserCanceledDestDir);
    directory = *chosen;
  }
  destDir_ = platform::ExcludeTrailingBackslash(directory);
}

void TZipExtractor::SetRootDir(const std::string& value) {
  rootDir_ = value.empty() ? std::string() : platform::IncludeTrailingBackslash(value);
  RelativePathList.Clear();
  RelativePathList.Add(rootDir_);
}

void TZipExtractor::AssignExtraction(const TZipExtractor& other) {
  destDir_ = other.destDir_;
  rootDir_ = other.rootDir_;
  RecreateDirs = other.RecreateDirs;
  OverwriteMode = other.OverwriteMode;
  FilesList = other.FilesList;
  RelativePathList = other.RelativePathList;
  DoAll = other.DoAll;
  RetainAttributes = other.RetainAttributes;
  ReplaceReadOnly = other.ReplaceReadOnly;
  Inflater = other.Inflater;
  OnStartUnZipInfo = other.OnStartUnZipInfo;
  OnFilePercentDone = other.OnFilePercentDone;
  OnTotalPercentDone = other.OnTotalPercentDone;
  OnStartUnZip = other.OnStartUnZip;
  OnEndUnZip = other.OnEndUnZip;
  OnPromptForOverwrite = other.OnPromptForOverwrite;
  OnSkippingFile = other.OnSkippingFile;
  OnBadCRC = other.OnBadCRC;
  OnUnZipComplete = other.OnUnZipComplete;
  OnBadPassword = other.OnBadPassword;
  OnDecrypt = other.OnDecrypt;
}

}  // namespace zip
