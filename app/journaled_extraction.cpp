#include "app/journaled_extraction.h"

#include <cstdio>
#include <utility>

#include "app/install_journal.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "zip/extract/destination.h"

namespace app {

namespace {

// Gives the extractor's start events back to their owner when it goes.
class StartEventsScope {
 public:
  explicit StartEventsScope(zip::TZipExtractor& extractor)
      : extractor_(extractor), info_(extractor.OnStartUnZipInfo), start_(extractor.OnStartUnZip) {}
  ~StartEventsScope() {
    extractor_.OnStartUnZipInfo = std::move(info_);
    extractor_.OnStartUnZip = std::move(start_);
  }
  StartEventsScope(const StartEventsScope&) = delete;
  StartEventsScope& operator=(const StartEventsScope&) = delete;

 private:
  zip::TZipExtractor& extractor_;
  zip::TStartUnzipInfo info_;
  zip::TStartUnZipEvent start_;
};

// Directory entries raise no event of their own: once the selection is
// made, every directory the run will create for one is recorded.
void RecordDirectoryEntries(zip::TZipExtractor& extractor, TInstallJournal& journal) {
  zip::TSortedZip* entries = extractor.SortedEntries();
  if (entries == nullptr || !extractor.RecreateDirs) return;
  zip::TDestinationRules rules(extractor.DestDir(), extractor.RecreateDirs, &extractor.RelativePathList);
  for (int32_t i = 0; i < entries->Count(); ++i) {
    const zip::TZipHeaderInfo& entry = *entries->Entry(i);
    if (!entry.Selected || !entry.IsDirectory()) continue;
    zip::TEntryDestination destination = zip::DestinationDirectory(rules, entry);
    // Those the engine passes over are never created.
    if (zip::InsideDestination(rules, destination, destination.directory, true))
      journal.RecordDirectory(destination.directory);
  }
}

}  // namespace

void SetUpForInstallation(zip::TZipExtractor& extractor) {
  extractor.RecreateDirs = true;
  extractor.OverwriteMode = zip::Always;
  extractor.DoAll = true;
  extractor.ReplaceReadOnly = true;
}

bool ExtractUnderJournal(zip::TZipExtractor& extractor, const std::string& archive, const std::string& installDir,
                         const std::string& updateFileDir) {
  TInstallJournal journal(installDir, updateFileDir);
  StartEventsScope scope(extractor);
  // A journal that cannot record ends the extraction before the engine
  // touches the file.
  extractor.OnStartUnZipInfo = [&journal](zip::TZipExtractor* sender, int32_t, int64_t, bool&) {
    RecordDirectoryEntries(*sender, journal);
  };
  extractor.OnStartUnZip = [&journal](zip::TZipExtractor*, int32_t, std::string& FName, bool&) {
    journal.RecordFile(FName);
  };
  try {
    journal.Begin();
    extractor.SetZipName(archive);
    extractor.SetDestDir(installDir);
    extractor.UnZip();  // the count of files extracted is not used
  } catch (const std::exception& error) {
    std::fprintf(stderr, "update: %s could not be installed: %s\n", platform::ToOsPath(archive).c_str(),
                 platform::GbkToUtf8(error.what()).c_str());
    // The engine keeps the archive of a failed run open; it is let go, as
    // the archive stays for the next run.
    extractor.ResetArchive();
    if (!journal.Restore())
      std::fprintf(stderr, "update: the installation could not be put back; the next start tries again\n");
    return false;
  }
  journal.Drop();
  return true;
}

}  // namespace app
