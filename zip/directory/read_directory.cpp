// The directory reader: finds the end record (in the archive, else in the
// ".zfc" directory file), decides the kind of multi-part archive, reads the
// central headers into Entries and falls back to a scan of the local
// headers when the directory is missing or broken.
#include <memory>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"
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

void SkipExtraAndComment(platform::TStream& stream, const TZipHeaderInfo& entry) {
  stream.Seek(int64_t{entry.CentralExtraLength} + entry.CommentLength, platform::soFromCurrent);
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

  platform::TStream* stream = &archive;
  // The directory file lives only for this read; it replaces the archive as
  // the stream the directory is read from.
  std::unique_ptr<platform::TFileStream> directoryFile;
  bool found = FindUsableEndRecord(*endRecord_, *stream);
  if (!found) {
    std::string name = platform::ChangeFileExt(zipName_, kDirectoryFileExt);
    if (platform::FileExists(name)) {
      directoryFile = std::make_unique<platform::TFileStream>(name, platform::fmOpenRead | platform::fmShareDenyWrite);
      found = FindUsableEndRecord(*endRecord_, *directoryFile);
      if (found)
        stream = directoryFile.get();
      else
        directoryFile.reset();
    }
  }
  const bool usingDirectoryFile = directoryFile != nullptr;

  if (!found) {
    if (OnInCompleteZip) OnInCompleteZip(this, IncompleteZipMode);
    switch (IncompleteZipMode) {
      case izAssumeMulti:
        FailDirectoryRead(dfIncomplete);
      case izAssumeBad:
        if (!RebuildFromLocalHeaders()) {
          ResetArchive();
          FailDirectoryRead(dfNoLocalHeaders);
        }
        stream = archiveFile_.get();  // after the last local entry: central headers may follow
        break;
      default:
        FailDirectoryRead(dfNotAZip);
    }
  } else {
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
    if (endRecord_->TotalEntries() > 0) {
      const auto startDisk = static_cast<int32_t>(endRecord_->CentralStartDisk());
      if (!usingDirectoryFile && VolumeMode != vmSingle && startDisk != CurrentPart)
        stream = SwitchToPart(startDisk + 1);
      // Offsets count from the start of the file: data in front of the
      // archive (a self-extractor) makes the first header unreadable and
      // leads to the rebuild from the local headers.
      stream->SetPosition(usingDirectoryFile ? 0 : static_cast<int64_t>(endRecord_->CentralOffset()));
    }
  }

  if (EntryCount() == 0) entries_ = std::make_unique<TSortedZip>(dmError);
  ReadEntries(stream, usingDirectoryFile);

  if (endRecord_->HasComment()) {
    if (usingDirectoryFile) {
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

  CurrentPart = usingDirectoryFile ? 0 : static_cast<int32_t>(endRecord_->ThisDisk());
  ApplySortMode(SortMode);
}

void TZipExtractor::ReadEntries(platform::TStream*& stream, bool usingDirectoryFile) {
  // Comments are loaded during the read when they may not be reachable
  // later: on another part, or in the directory file (whose offsets the
  // archive does not share).
  const bool loadComments = usingDirectoryFile || endRecord_->ThisDisk() > 0;

  uint64_t i = 0;
  uint16_t pending = 0;  // extra length the previous entry declared
  TZipHeaderInfo* previous = nullptr;
  auto restart = [&] {
    i = 0;
    pending = 0;
    previous = nullptr;
    stream = archiveFile_.get();
  };

  while (i < endRecord_->TotalEntries()) {
    if (DoProcessMessages) platform::PumpMessages();
    std::unique_ptr<TZipHeaderInfo> entry = NewEntry();
    TZipHeaderInfo::NextPartCallback nextPart;
    if (!Rebuilt && VolumeMode != vmSingle)
      nextPart = [this](TZipHeaderInfo& e, platform::TStream*& s) { NextPart(e, s); };

    bool read = entry->ReadCentral(stream, nextPart);
    if (!read && pending > 0) {
      // Some writers record an extra field length but write no extra field:
      // the previous entry's step went too far by that length.
      previous->CentralExtraLength = 0;
      stream->Seek(-int64_t{pending}, platform::soFromCurrent);
      read = entry->ReadCentral(stream, nextPart);
    }
    pending = 0;
    previous = nullptr;

    if (read && Rebuilt) {
      // Merge the central data into the entry the scan found at the same
      // place; the scanned local offset stays. Central data of places the
      // scan did not find is dropped.
      int32_t index = 0;
      if (entries_->Find(entry.get(), index)) {
        TZipHeaderInfo* known = entries_->Entry(index);
        const uint32_t scannedOffset = known->StoredLocalOffset;
        known->Assign(*entry);
        known->StoredLocalOffset = scannedOffset;
      }
      SkipExtraAndComment(*stream, *entry);
      ++i;
      continue;
    }

    if (read) {
      TZipHeaderInfo* added = entry.get();
      try {
        entries_->Add(added);
        entry.release();  // the list owns it now
      } catch (const platform::EListError&) {
        // Two entries claim the same local header: trust the local headers.
        entry.reset();
        if (!RebuildFromLocalHeaders()) {
          ResetArchive();
          FailDirectoryRead(dfNoLocalHeaders);
        }
        restart();
        continue;
      }
      if (loadComments && added->HasComment()) {
        stream->Seek(added->CentralExtraLength, platform::soFromCurrent);
        added->SetComment(ReadText(*stream, added->CommentLength));
      } else {
        SkipExtraAndComment(*stream, *added);
      }
      if (added->CentralExtraLength > 0) {
        pending = added->CentralExtraLength;
        previous = added;
      }
      ++i;
      continue;
    }

    // The header could not be read.
    if (Rebuilt) break;
    // Only a single file can be rebuilt from its local headers.
    const TDirectoryFailure reason = VolumeMode != vmSingle ? dfBadCentralHeader : dfNoLocalHeaders;
    if (reason == dfBadCentralHeader || !RebuildFromLocalHeaders()) {
      entry.reset();
      ResetArchive();
      FailDirectoryRead(reason);
    }
    restart();
  }
}

void TZipExtractor::FailDirectoryRead(TDirectoryFailure reason) {
  DirectoryFailure = reason;
  switch (reason) {
    case dfIncomplete:
      throw EIncompleteZip(texts::kIncompleteZipFile);
    case dfNotAZip:
      throw ENotAZipFile(texts::kNotAValidZipFile);
    default:
      throw EBadZipFile(texts::kNotAValidZipFile);
  }
}

}  // namespace zip
