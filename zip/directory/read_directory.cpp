// The directory reader: finds the end record (in the archive, else in the
// ".zfc" directory file), decides the kind of multi-part archive, and has
// the central headers read into Entries (central_entries.cpp), with the
// scan of the local headers where the directory is missing or broken.
#include <memory>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "zip/containers/utilities.h"
#include "zip/directory/flag_scope.h"
#include "zip/directory/stream_helpers.h"
#include "zip/errors.h"
#include "zip/zip_extractor.h"

namespace zip {

namespace {

constexpr const char* kDirectoryFileExt = ".zfc";

// An end record whose central directory would start on a later part than
// the record itself cannot be right.
bool FindUsableEndRecord(TEndCentral& record, platform::TStream& stream) {
  return record.FindEndRecord(stream) && record.CentralStartDisk() <= record.ThisDisk();
}

}  // namespace

void TZipExtractor::ReadDirectory(platform::TStream& archive) {
  FlagScope reading(ReadingDirectory, true);
  DirectoryFailure = dfNone;
  DirectoryTime = archiveFile_ ? platform::FileTimeStamp(archiveFile_->Handle()) : 0;
  // Nothing of an earlier read may outlive it: an empty directory left in
  // place would pass for this file's should it have no end record, a
  // rebuild mark would drop every central header of a sound file, and a
  // comment position would point into the old file.
  sortedView_.reset();
  entries_.reset();
  Rebuilt = false;
  endRecord_->Clear();

  // The directory file lives only for this read; it replaces the archive as
  // the stream the directory is read from.
  std::unique_ptr<platform::TFileStream> directoryFile;
  platform::TStream* stream = FindEndOfDirectory(archive, directoryFile);
  CentralReading how;
  if (stream == nullptr)
    stream = TreatMissingEndRecord();
  else
    how = PositionAtDirectory(stream, directoryFile != nullptr);

  if (EntryCount() == 0) entries_ = std::make_unique<TSortedZip>(dmError);
  ReadEntries(stream, how);
  // The scan of the local headers must not pass off a part of the directory
  // as the whole of it.
  if (Rebuilt && static_cast<uint64_t>(EntryCount()) < how.declared) RecoverShiftedDirectory(how.declared);
  LoadCommentsOfTheRead(directoryFile.get());

  CurrentPart = directoryFile ? 0 : static_cast<int32_t>(endRecord_->ThisDisk());
  ApplySortMode(SortMode);
}

platform::TStream* TZipExtractor::FindEndOfDirectory(platform::TStream& archive,
                                                     std::unique_ptr<platform::TFileStream>& directoryFile) {
  if (FindUsableEndRecord(*endRecord_, archive)) return &archive;
  std::string name = platform::ChangeFileExt(zipName_, kDirectoryFileExt);
  if (!platform::FileExists(name)) return nullptr;
  directoryFile = std::make_unique<platform::TFileStream>(name, platform::fmOpenRead | platform::fmShareDenyWrite);
  if (FindUsableEndRecord(*endRecord_, *directoryFile)) return directoryFile.get();
  directoryFile.reset();
  return nullptr;
}

platform::TStream* TZipExtractor::TreatMissingEndRecord() {
  if (OnInCompleteZip) OnInCompleteZip(this, IncompleteZipMode);
  switch (IncompleteZipMode) {
    case izAssumeMulti:
      FailDirectoryRead(dfIncomplete);
    case izAssumeBad:
      if (!RebuildFromLocalHeaders()) {
        ResetArchive();
        FailDirectoryRead(dfNoLocalHeaders);
      }
      return archiveFile_.get();  // after the last local entry: central headers may follow
    default:
      FailDirectoryRead(dfNotAZip);
  }
}

/*
 * Offsets count from the start of the file: data in front of the archive (a
 * self-extractor) makes the first header unreadable and leads to the
 * rebuild from the local headers.  An offset or a count that is the Zip64
 * marker with no Zip64 end record behind it (Info-ZIP's zip -fz writes
 * such records for small archives) says nothing: the directory then lies
 * where its size says it ends, right before the end record, and is read up
 * to there.
 */
TZipExtractor::CentralReading TZipExtractor::PositionAtDirectory(platform::TStream*& stream, bool usingDirectoryFile) {
  CentralReading how;
  const uint32_t thisDisk = endRecord_->ThisDisk();
  if (thisDisk >= static_cast<uint32_t>(kMaxPartCount)) {
    ResetArchive();
    FailDirectoryRead(dfPartOutOfRange);
  }
  CurrentPart = usingDirectoryFile ? 0 : static_cast<int32_t>(thisDisk);
  // Known before any part is opened, so that the last part gets its name.
  PartCount = static_cast<int32_t>(thisDisk) + 1;
  if (thisDisk == 0) {
    VolumeMode = vmSingle;
  } else if (VolumeMode == vmSingle) {
    std::string root = platform::AnsiUpperCase(LeftStr(zipName_, 3));
    VolumeMode = platform::HasDriveLetter(root) && IsRemovableDrive(root) ? vmDiskSet : vmSplitParts;
  }
  if (endRecord_->TotalEntries() == 0) return how;

  const auto startDisk = static_cast<int32_t>(endRecord_->CentralStartDisk());
  if (!usingDirectoryFile && VolumeMode != vmSingle && startDisk != CurrentPart) stream = SwitchToPart(startDisk + 1);
  if (usingDirectoryFile) {
    stream->SetPosition(0);
    return how;
  }
  int64_t start = static_cast<int64_t>(endRecord_->CentralOffset());
  const bool single = VolumeMode == vmSingle;
  if (single && (endRecord_->OffsetUnknown() || endRecord_->CountUnknown())) {
    const int64_t end = static_cast<int64_t>(endRecord_->DirectoryEnd());
    if (endRecord_->OffsetUnknown()) start = end - static_cast<int64_t>(endRecord_->DirectorySize());
    how.end = end;
    how.countKnown = !endRecord_->CountUnknown();
  } else if (single) {
    // A count cut to 16 bits by a writer without Zip64 records leaves
    // headers behind the last one it counts; the size still covers them.
    how.end = start + static_cast<int64_t>(endRecord_->DirectorySize());
  }
  if (single && how.countKnown) how.declared = endRecord_->TotalEntries();
  stream->SetPosition(start);
  return how;
}

void TZipExtractor::LoadCommentsOfTheRead(platform::TStream* directoryFile) {
  if (!endRecord_->HasComment()) return;
  if (directoryFile != nullptr) {
    // The comment positions of the directory file's end record refer to
    // the directory file, not to the archive: read it from there now.
    directoryFile->SetPosition(static_cast<int64_t>(endRecord_->CommentPos));
    endRecord_->SetComment(ReadText(*directoryFile, endRecord_->CommentLength));
  } else if (endRecord_->ThisDisk() > 0) {
    // The part with the end record may not be at hand later.
    if (static_cast<int32_t>(endRecord_->ThisDisk()) != CurrentPart)
      SwitchToPart(static_cast<int32_t>(endRecord_->ThisDisk()) + 1);
    LoadArchiveComment();
  }
}

void TZipExtractor::FailDirectoryRead(TDirectoryFailure reason) {
  DirectoryFailure = reason;
  switch (reason) {
    case dfIncomplete:
      throw EIncompleteZip(texts::kIncompleteZipFile);
    case dfNotAZip:
      throw ENotAZipFile(texts::kNotAValidZipFile);
    case dfOverlappedEntries:
      throw EOverlappedEntries(texts::kOverlappedEntries);
    default:
      throw EBadZipFile(texts::kNotAValidZipFile);
  }
}

void TZipExtractor::FailMissingEntries(uint64_t declared, uint64_t found) {
  DirectoryFailure = dfEntriesMissing;
  throw EBadZipFile(platform::Format(texts::kEntriesMissing, static_cast<unsigned long long>(declared),
                                     static_cast<unsigned long long>(found)));
}

}  // namespace zip
