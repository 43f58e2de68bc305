// Opening, keeping and closing the archive file, and the directory read
// with its incomplete-archive retry.
#include "platform/files.h"
#include "zip/directory/flag_scope.h"
#include "zip/errors.h"
#include "zip/zip_extractor.h"

namespace zip {

namespace {

// Others may read the archive while it is open, but not change it.
constexpr uint16_t kArchiveOpenMode = platform::fmOpenRead | platform::fmShareDenyWrite;

}  // namespace

void TZipExtractor::OpenArchive() {
  if (!archiveFile_)
    archiveFile_ = std::make_unique<TLFNFileStream>(zipName_, StreamBufferSize, FlushFilesOnClose, kArchiveOpenMode);
  // The directory read before stays valid while the file keeps its time stamp.
  if (entries_ && platform::FileTimeStamp(archiveFile_->Handle()) == DirectoryTime) return;
  ReadDirectory(*archiveFile_);
}

void TZipExtractor::CloseArchive() {
  if (!KeepZipOpen) archiveFile_.reset();
}

void TZipExtractor::ForgetArchive() {
  archiveFile_.reset();
  sortedView_.reset();
  entries_.reset();
  endRecord_->Clear();
  DirectoryTime = 0;
  Rebuilt = false;
}

void TZipExtractor::ResetArchive() {
  ForgetArchive();
  PartCount = 1;
  VolumeMode = vmSingle;
  zipName_.clear();
}

void TZipExtractor::LoadDirectory() {
  FlagScope reading(ReadingDirectory, true);
  for (;;) {
    try {
      OpenArchive();
      break;
    } catch (const EIncompleteZip&) {
      archiveFile_.reset();
      // With a handler the user may have supplied the missing part or chosen
      // another reading. Without one the exception is left for the caller's
      // next OpenArchive, which meets the same archive and raises it again.
      if (!OnInCompleteZip) break;
    } catch (...) {
      ResetArchive();
      throw;
    }
  }
  CloseArchive();
}

}  // namespace zip
