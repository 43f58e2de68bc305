// Setting the archive name: the same name keeps the directory, "?" asks the
// user, any other name forgets the old archive.
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"
#include "zip/errors.h"
#include "zip/zip_extractor.h"

namespace zip {

namespace {

constexpr const char* kOpenDialogTitle = "Open a Zip File";
constexpr const char* kOpenDialogFilter =
    "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|All Files (*.*)|*.*";
// Where the dialog starts when the name gives no existing directory: the
// root of the current drive ("C:\" on the systems the product came from).
constexpr const char* kDialogFallbackDirectory = "\\";

// The name cut before the first "." of its file-name part.
std::string BaseNameOf(const std::string& name) {
  size_t nameStart = platform::LastDelimiter("\\:", name);
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = name.find('.', nameStart);
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

void TZipExtractor::SetZipName(const std::string& value) {
  if (platform::AnsiSameText(value, zipName_)) return;  // the directory read stays valid

  std::string name = value;
  if (!value.empty() && value.back() == '?') {
    std::string directory = platform::ExtractFilePath(value);
    std::string start = platform::DirectoryExists(directory) ? directory : kDialogFallbackDirectory;
    auto chosen = platform::ShowOpenFileDialog(kOpenDialogTitle, kOpenDialogFilter, start);
    if (!chosen) throw EUserCanceled(texts::kUserCanceledZipName);
    name = *chosen;
  }

  zipName_ = name;
  partBaseName_ = BaseNameOf(zipName_);
  // VolumeMode, PartCount and CurrentPart are set by the next directory read.
  ForgetArchive();
}

}  // namespace zip
