// The entry loop of the directory reader: the central headers into Entries,
// the merge of central data into a directory rebuilt from the local
// headers, and the directory found again where its size says it ends.
#include <memory>
#include <set>

#include "platform/errors.h"
#include "platform/ui_hooks.h"
#include "zip/directory/stream_helpers.h"
#include "zip/records/record_layouts.h"
#include "zip/zip_extractor.h"

namespace zip {

namespace {

void SkipExtraAndComment(platform::TStream& stream, const TZipHeaderInfo& entry) {
  stream.Seek(int64_t{entry.CentralExtraLength} + entry.CommentLength, platform::soFromCurrent);
}

bool CentralHeaderAt(platform::TStream& stream, int64_t position) {
  if (position < 0) return false;
  PositionScope keep(stream);
  stream.SetPosition(position);
  uint32_t signature = 0;
  uint8_t bytes[4];
  if (stream.Read(bytes, 4) != 4) return false;
  for (int i = 3; i >= 0; --i) signature = (signature << 8) | bytes[i];
  return signature == layout::kCentralHeaderSignature;
}

}  // namespace

bool TZipExtractor::MoreCentralHeaders(uint64_t read, platform::TStream& stream, const CentralReading& how) const {
  if (how.countKnown && read < endRecord_->TotalEntries()) return true;
  return how.end && stream.Position() < *how.end && CentralHeaderAt(stream, stream.Position());
}

void TZipExtractor::ReadEntries(platform::TStream*& stream, const CentralReading& given) {
  // Comments are loaded during the read when they may not be reachable
  // later: on another part, or in the directory file (whose offsets the
  // archive does not share).
  const bool loadComments = stream != archiveFile_.get() || endRecord_->ThisDisk() > 0;

  CentralReading how = given;
  uint64_t i = 0;
  uint16_t pending = 0;  // extra length the previous entry declared
  TZipHeaderInfo* previous = nullptr;
  std::set<const TZipHeaderInfo*> merged;  // scanned entries that took central data
  auto restart = [&] {
    i = 0;
    pending = 0;
    previous = nullptr;
    merged.clear();
    stream = archiveFile_.get();
    how.end.reset();  // the rebuild counted the entries itself
    how.countKnown = true;
  };

  while (MoreCentralHeaders(i, *stream, how)) {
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
      // scan did not find is dropped, and so is a second central header for
      // a place: the first one names the entry there.
      int32_t index = 0;
      if (entries_->Find(entry.get(), index) && merged.insert(entries_->Entry(index)).second) {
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
      if (how.shift != 0) entry->SetLocalOffset(entry->LocalOffset() + how.shift);
      TZipHeaderInfo* added = entry.get();
      try {
        entries_->Add(added);
        entry.release();  // the list owns it now
      } catch (const platform::EListError&) {
        // Two entries claim the same local header: trust the local headers.
        entry.reset();
        if (!how.mayRebuild) {
          ResetArchive();
          FailDirectoryRead(dfOverlappedEntries);
        }
        RebuildOrRecover(how);
        if (!Rebuilt) return;  // read again where the directory really lies
        restart();
        continue;
      }
      if (loadComments && added->HasComment()) {
        stream->Seek(added->CentralExtraLength, platform::soFromCurrent);
        added->SetComment(added->DecodeComment(ReadText(*stream, added->CommentLength)));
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
    // Past the entries the end record counts, the directory simply ends.
    if (how.countKnown && i >= endRecord_->TotalEntries()) break;
    // Only a single file can be rebuilt from its local headers.
    if (VolumeMode != vmSingle) {
      entry.reset();
      ResetArchive();
      FailDirectoryRead(dfBadCentralHeader);
    }
    if (!how.mayRebuild) {
      ResetArchive();
      FailMissingEntries(how.declared, i);
    }
    RebuildOrRecover(how);
    if (!Rebuilt) return;
    restart();
  }
}

void TZipExtractor::RebuildOrRecover(const CentralReading& how) {
  if (RebuildFromLocalHeaders()) return;
  if (how.declared > 0) {
    RecoverShiftedDirectory(how.declared);
    return;
  }
  ResetArchive();
  FailDirectoryRead(dfNoLocalHeaders);
}

/*
 * The scan of the local headers came up short of the entries the end
 * record declares: an entry with a data descriptor carries no sizes in its
 * local header, so the scan stops at the first of them.  Data in front of
 * the archive (a JDK module's "JM" header, a program) shifts every offset
 * by its length; the directory is still there, where its size says it
 * ends, and the shift is the distance from where its offset says it
 * starts.  Read from there, the directory must give every entry declared
 * and claim no local header twice; otherwise the read fails and says how
 * many entries are missing: a part of a directory never passes for all of
 * it.
 */
void TZipExtractor::RecoverShiftedDirectory(uint64_t declared) {
  const auto scanned = static_cast<uint64_t>(EntryCount());
  platform::TStream* stream = archiveFile_.get();
  // The rebuild gave the end record the values of the scan.
  if (stream == nullptr || !endRecord_->FindEndRecord(*stream)) {
    ResetArchive();
    FailMissingEntries(declared, scanned);
  }
  const int64_t end = static_cast<int64_t>(endRecord_->DirectoryEnd());
  const int64_t start = end - static_cast<int64_t>(endRecord_->DirectorySize());
  if (!CentralHeaderAt(*stream, start)) {
    ResetArchive();
    FailMissingEntries(declared, scanned);
  }
  CentralReading how;
  how.shift = endRecord_->OffsetUnknown() ? 0 : start - static_cast<int64_t>(endRecord_->CentralOffset());
  how.end = end;
  how.countKnown = !endRecord_->CountUnknown();
  how.mayRebuild = false;
  how.declared = declared;
  sortedView_.reset();
  entries_ = std::make_unique<TSortedZip>(dmError);
  Rebuilt = false;
  stream->SetPosition(start);
  ReadEntries(stream, how);
  if (static_cast<uint64_t>(EntryCount()) < declared) {
    const auto found = static_cast<uint64_t>(EntryCount());
    ResetArchive();
    FailMissingEntries(declared, found);
  }
}

}  // namespace zip
