#include "app/update/install/run_installation.h"

#include <cstdio>
#include <new>
#include <utility>

#include "app/update/install/install_journal.h"
#include "app/update/update_log.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/printable.h"
#include "platform/text.h"
#include "zip/errors.h"
#include "zip/extract/destination.h"

namespace app {

namespace {

void Report(const std::string& utf8) { ReportFailure(utf8); }

// The reason of the entry named entryName that did not pass, as the engine
// kept it.
InstallFailure EntryFailure(const zip::TZipExtractor& extractor, const std::string& entryName) {
  const std::string& text = extractor.EntryFailureText;
  auto with = [&text](std::string kind) { return text.empty() ? kind : kind + " (" + text + ")"; };
  InstallFailure failure;
  switch (extractor.EntryFailure) {
    case zip::efBadCrc:
      failure.reason = with("bad CRC");
      break;
    case zip::efWrongSize:
      failure.reason = with("wrong size");
      break;
    case zip::efDamagedData:
      failure.reason = with("damaged data");
      break;
    case zip::efUnknownMethod:
    case zip::efAesEncryption:
    case zip::efStrongEncryption:
      // The engine's own line says it all ("NAME: method 12 (BZip2) is not
      // supported"); the entry is named once.
      failure.reason = text.starts_with(entryName + ": ") ? text.substr(entryName.size() + 2)
                       : text.empty()                    ? std::string("unsupported method or encryption")
                                                         : text;
      break;
    case zip::efEncrypted:
      failure.reason = with("encrypted");
      break;
    case zip::efOutsideDestination:
      failure.reason = with("outside the installation");
      break;
    case zip::efNameTaken:
      failure.reason = with("its name is another entry's");
      break;
    case zip::efUnstorableName:
      failure.reason = with("its name cannot be a file's here");
      break;
    case zip::efCannotCreate:
      failure.reason = with("cannot be created");
      failure.source = FailureSource::kMachine;
      break;
    case zip::efNotReplaced:
    case zip::efNone:
      failure.reason = with("not extracted");
      break;
  }
  return failure;
}

// What an exception from the extraction says about the archive. Only what
// this machine did wrong keeps the archive: writing failed (a full disk, a
// refused permission), the journal could not be kept, memory ran out.
// Everything else the engine raises is about the archive's bytes.
FailureSource SourceOf(const std::exception& error) {
  if (dynamic_cast<const EInstallJournalError*>(&error) != nullptr ||
      dynamic_cast<const zip::ECantWriteUCF*>(&error) != nullptr ||
      dynamic_cast<const platform::EWriteError*>(&error) != nullptr ||
      dynamic_cast<const platform::EFCreateError*>(&error) != nullptr ||
      dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
    return FailureSource::kMachine;
  return FailureSource::kArchive;
}

// Whether path (a full internal path) is UpdateFileDir or lies in it.
// Letter case is ignored: on the product's own file system it is one folder.
bool InUpdateFileDir(const std::string& path, const std::string& updateFileDir) {
  std::string full = platform::ExcludeTrailingBackslash(platform::ExpandFileName(path));
  std::string folder = platform::ExcludeTrailingBackslash(platform::ExpandFileName(updateFileDir));
  return full.size() >= folder.size() && platform::AnsiSameText(full.substr(0, folder.size()), folder) &&
         (full.size() == folder.size() || full[folder.size()] == '\\');
}

}  // namespace

std::string InstallFailure::Describe() const {
  std::string text = platform::PrintableGbk(archive) + ": ";
  if (!entry.empty()) text += platform::Printable(platform::ToOsPath(entry)) + ": ";
  return text + platform::PrintableGbk(reason);
}

void SetUpForInstallation(zip::TZipExtractor& extractor) {
  extractor.RecreateDirs = true;
  extractor.OverwriteMode = zip::Always;
  extractor.DoAll = true;
  extractor.ReplaceReadOnly = true;
}

/*
 * One archive under the run's journal.  Before the engine writes anything,
 * every entry's destination is checked: one that leaves the installation or
 * lands in UpdateFileDir stops the archive with nothing written, and the
 * directories the directory entries will create are recorded.  Each file is
 * recorded before the engine writes it.  After the first entry that fails,
 * the rest are passed over: the archive has failed, and whatever they would
 * write would only be put back.
 */
class TRunInstallation::ArchiveRun {
 public:
  ArchiveRun(TRunInstallation& owner, TInstallJournal& journal, std::string name)
      : owner_(owner), extractor_(owner.extractor_), journal_(journal), name_(std::move(name)), saved_(extractor_) {}

  std::vector<InstallFailure> Extract(bool silentRun) {
    Hook(silentRun);
    try {
      extractor_.SetZipName(owner_.updateFileDir_ + name_);
      extractor_.SetDestDir(owner_.installDir_);
      int32_t extracted = extractor_.UnZip();
      if (failures_.empty() && extracted != planned_)
        Add(CurrentEntry(), "not every entry was extracted", FailureSource::kArchive);
    } catch (const std::exception& error) {
      Add(CurrentEntry(), error.what(), SourceOf(error));
    }
    update_log::Write("install", update_log::Shown(name_) + ", " + std::to_string(planned_) + " entries, " +
                                     (failures_.empty() ? "every one passed" : "failed"));
    return std::move(failures_);
  }

 private:
  // The handlers this run sets, given back to their owner when it ends.
  class SavedEvents {
   public:
    explicit SavedEvents(zip::TZipExtractor& extractor)
        : extractor_(extractor),
          info_(extractor.OnStartUnZipInfo),
          start_(extractor.OnStartUnZip),
          skipping_(extractor.OnSkippingFile),
          badCrc_(extractor.OnBadCRC),
          message_(extractor.OnHandleMessage) {}
    ~SavedEvents() {
      extractor_.OnStartUnZipInfo = std::move(info_);
      extractor_.OnStartUnZip = std::move(start_);
      extractor_.OnSkippingFile = std::move(skipping_);
      extractor_.OnBadCRC = std::move(badCrc_);
      extractor_.OnHandleMessage = std::move(message_);
    }
    SavedEvents(const SavedEvents&) = delete;
    SavedEvents& operator=(const SavedEvents&) = delete;

   private:
    zip::TZipExtractor& extractor_;
    zip::TStartUnzipInfo info_;
    zip::TStartUnZipEvent start_;
    zip::TSkippingFile skipping_;
    zip::TBadCRC badCrc_;
    zip::THandleMessageEvent message_;
  };

  void Hook(bool silentRun) {
    extractor_.OnStartUnZipInfo = [this](zip::TZipExtractor*, int32_t files, int64_t, bool& stop) {
      planned_ = files;
      stop = !CheckDestinations();
      extracting_ = !stop;
    };
    // A journal that cannot record ends the extraction before the engine
    // touches the file.
    extractor_.OnStartUnZip = [this](zip::TZipExtractor*, int32_t, std::string& fname, bool& skip) {
      skip = !failures_.empty();
      if (!skip) journal_.RecordFile(fname);
    };
    extractor_.OnSkippingFile = [this](zip::TZipExtractor* sender, zip::TSkipReason, const std::string&,
                                       int32_t index, bool&) { AddEntryFailure(*sender, index); };
    extractor_.OnBadCRC = [this](zip::TZipExtractor* sender, int32_t, int32_t, int32_t index) {
      AddEntryFailure(*sender, index);
    };
    if (silentRun) {
      extractor_.OnHandleMessage = [this](zip::TZipExtractor*, int32_t, const std::string& text,
                                          const std::string& caption, uint32_t, int32_t&) {
        // The answer stays the one nobody-to-ask gives.
        Add(CurrentEntry(), caption + ": " + text, FailureSource::kArchive);
      };
    }
  }

  // False when an entry must not be extracted at all. Directory entries
  // raise no event of their own: those that will be created are recorded.
  bool CheckDestinations() {
    zip::TSortedZip* entries = extractor_.SortedEntries();
    if (entries == nullptr) return true;
    zip::TDestinationRules rules(extractor_.DestDir(), extractor_.RecreateDirs, &extractor_.RelativePathList);
    for (int32_t i = 0; i < entries->Count(); ++i) {
      const zip::TZipHeaderInfo& entry = *entries->Entry(i);
      if (!entry.Selected) continue;
      zip::TPlannedDestination plan = zip::PlanDestination(rules, entry);
      if (!plan.inside)
        Add(entry.Directory() + entry.FileName(), "outside the installation", FailureSource::kArchive);
      else if (InUpdateFileDir(plan.path, owner_.updateFileDir_))
        Add(entry.Directory() + entry.FileName(), "inside the updater's folder updatefile", FailureSource::kArchive);
    }
    if (!failures_.empty()) return false;
    for (int32_t i = 0; i < entries->Count(); ++i) {
      const zip::TZipHeaderInfo& entry = *entries->Entry(i);
      if (entry.Selected && entry.IsDirectory()) journal_.RecordDirectory(zip::PlanDestination(rules, entry).path);
    }
    return true;
  }

  void AddEntryFailure(const zip::TZipExtractor& extractor, int32_t index) {
    const zip::TZipHeaderInfo& entry = *extractor.SortedEntries()->Entry(index);
    std::string name = entry.Directory() + entry.FileName();
    InstallFailure failure = EntryFailure(extractor, name);
    Add(name, failure.reason, failure.source);
  }

  // The entry under way when the archive as a whole failed; empty before
  // the entries (the engine's working entry may still be another archive's).
  std::string CurrentEntry() const {
    if (!extracting_) return std::string();
    const zip::TZipHeaderInfo& entry = extractor_.WorkEntry();
    return entry.Directory() + entry.FileName();
  }

  void Add(std::string entry, std::string reason, FailureSource source) {
    failures_.push_back(InstallFailure{name_, std::move(entry), std::move(reason), source});
  }

  TRunInstallation& owner_;
  zip::TZipExtractor& extractor_;
  TInstallJournal& journal_;
  std::string name_;
  SavedEvents saved_;
  std::vector<InstallFailure> failures_;
  int32_t planned_ = 0;
  bool extracting_ = false;
};

TRunInstallation::TRunInstallation(zip::TZipExtractor& extractor, std::string installDir, std::string updateFileDir)
    : extractor_(extractor), installDir_(std::move(installDir)), updateFileDir_(std::move(updateFileDir)) {}

bool TRunInstallation::Install(const std::vector<std::string>& archives) {
  failures_.clear();
  TInstallJournal journal(installDir_, updateFileDir_);
  try {
    journal.Begin();
  } catch (const EInstallJournalError& error) {
    Fail({InstallFailure{archives.empty() ? std::string() : archives.front(), std::string(), error.what(),
                         FailureSource::kMachine}},
         std::string());
    return false;
  }
  for (const std::string& name : archives) {
    std::vector<InstallFailure> failures = ArchiveRun(*this, journal, name).Extract(silent);
    // The engine keeps the archive it read; it is let go before anything
    // happens to the file.
    extractor_.ResetArchive();
    if (failures.empty()) continue;
    if (!journal.Restore())
      Report("the installation could not be put back; the next start tries again");
    Fail(std::move(failures), updateFileDir_ + name);
    return false;
  }
  // Installed: from here on nothing is put back.
  journal.Drop();
  update_log::Write("install", std::to_string(archives.size()) + " archives installed");
  for (const std::string& name : archives) platform::DeleteFile(updateFileDir_ + name);  // one left is only disk space
  return true;
}

void TRunInstallation::Fail(std::vector<InstallFailure> failures, const std::string& archivePath) {
  failures_ = std::move(failures);
  bool ownBytes = false;
  for (const InstallFailure& failure : failures_) {
    Report(failure.Describe());
    ownBytes = ownBytes || failure.source == FailureSource::kArchive;
  }
  const std::string archive = platform::PrintableGbk(failures_.front().archive);
  Report(archive + " could not be installed; what the update changed is put back");
  if (archivePath.empty()) return;
  // Fetched whole by the next run; one that this machine could not take is
  // kept for it.
  if (ownBytes && platform::DeleteFile(archivePath))
    update_log::Say("install", archive + " is deleted, to be fetched whole by the next run");
}

}  // namespace app
