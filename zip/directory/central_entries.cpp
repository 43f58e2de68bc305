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

// The walk over the central headers: how far it got, and what the last
// header left behind that the next one may have to undo.
struct TZipExtractor::CentralWalk {
  CentralWalk(const CentralReading& given, platform::TStream*& from, bool withComments)
      : how(given), stream(from), loadComments(withComments) {}

  CentralReading how;
  platform::TStream*& stream;
  // Comments are loaded during the read when they may not be reachable
  // later: on another part, or in the directory file (whose offsets the
  // archive does not share).
  bool loadComments;
  uint64_t read = 0;                       // central headers taken so far
  uint16_t pending = 0;                    // extra length the previous entry declared
  TZipHeaderInfo* previous = nullptr;      // the entry that declared it
  std::set<const TZipHeaderInfo*> merged;  // scanned entries that took central data

  // After a rebuild from the local headers: from the start again, over the
  // archive, the rebuild having counted the entries itself.
  void Restart(platform::TStream* archive) {
    read = 0;
    pending = 0;
    previous = nullptr;
    merged.clear();
    stream = archive;
    how.end.reset();
    how.countKnown = true;
  }
};

void TZipExtractor::ReadEntries(platform::TStream*& stream, const CentralReading& how) {
  CentralWalk walk(how, stream, stream != archiveFile_.get() || endRecord_->ThisDisk() > 0);
  while (MoreCentralHeaders(walk.read, *walk.stream, walk.how)) {
    if (DoProcessMessages) platform::PumpMessages();
    std::unique_ptr<TZipHeaderInfo> entry = NewEntry();
    if (!ReadCentralHeader(walk, *entry)) {
      entry.reset();
      if (!AfterUnreadableHeader(walk)) return;
    } else if (Rebuilt) {
      MergeIntoScanned(walk, *entry);
    } else if (!AddCentralEntry(walk, std::move(entry))) {
      return;
    }
  }
}

/*
 * Some writers record an extra field length but write no extra field: the
 * previous entry's step then went too far by that length, and the header
 * is read again where it really starts.
 */
bool TZipExtractor::ReadCentralHeader(CentralWalk& walk, TZipHeaderInfo& entry) {
  TZipHeaderInfo::NextPartCallback nextPart;
  if (!Rebuilt && VolumeMode != vmSingle)
    nextPart = [this](TZipHeaderInfo& e, platform::TStream*& s) { NextPart(e, s); };
  bool read = entry.ReadCentral(walk.stream, nextPart);
  if (!read && walk.pending > 0) {
    walk.previous->CentralExtraLength = 0;
    walk.stream->Seek(-int64_t{walk.pending}, platform::soFromCurrent);
    read = entry.ReadCentral(walk.stream, nextPart);
  }
  walk.pending = 0;
  walk.previous = nullptr;
  return read;
}

/*
 * The central data go into the entry the scan found at the same place; the
 * scanned local offset stays.  Central data of places the scan did not find
 * are dropped, and so is a second central header for a place: the first
 * one names the entry there.
 */
void TZipExtractor::MergeIntoScanned(CentralWalk& walk, TZipHeaderInfo& entry) {
  int32_t index = 0;
  if (entries_->Find(&entry, index) && walk.merged.insert(entries_->Entry(index)).second) {
    TZipHeaderInfo* known = entries_->Entry(index);
    const uint32_t scannedOffset = known->StoredLocalOffset;
    known->Assign(entry);
    known->StoredLocalOffset = scannedOffset;
  }
  SkipExtraAndComment(*walk.stream, entry);
  ++walk.read;
}

bool TZipExtractor::AddCentralEntry(CentralWalk& walk, std::unique_ptr<TZipHeaderInfo> entry) {
  if (walk.how.shift != 0) entry->SetLocalOffset(entry->LocalOffset() + walk.how.shift);
  TZipHeaderInfo* added = entry.get();
  try {
    entries_->Add(added);
    entry.release();  // the list owns it now
  } catch (const platform::EListError&) {
    // Two entries claim the same local header: trust the local headers.
    entry.reset();
    if (!walk.how.mayRebuild) {
      ResetArchive();
      FailDirectoryRead(dfOverlappedEntries);
    }
    return RestartAfterRebuild(walk);
  }
  if (walk.loadComments && added->HasComment()) {
    walk.stream->Seek(added->CentralExtraLength, platform::soFromCurrent);
    added->SetComment(added->DecodeComment(ReadText(*walk.stream, added->CommentLength)));
  } else {
    SkipExtraAndComment(*walk.stream, *added);
  }
  if (added->CentralExtraLength > 0) {
    walk.pending = added->CentralExtraLength;
    walk.previous = added;
  }
  ++walk.read;
  return true;
}

/*
 * In a rebuilt directory, or past the entries the end record counts, the
 * directory simply ends at a header that cannot be read.  Only a single
 * file can be rebuilt from its local headers, and only where the reading
 * allows it; otherwise the read fails.
 */
bool TZipExtractor::AfterUnreadableHeader(CentralWalk& walk) {
  if (Rebuilt) return false;
  if (walk.how.countKnown && walk.read >= endRecord_->TotalEntries()) return false;
  if (VolumeMode != vmSingle) {
    ResetArchive();
    FailDirectoryRead(dfBadCentralHeader);
  }
  if (!walk.how.mayRebuild) {
    ResetArchive();
    FailMissingEntries(walk.how.declared, walk.read);
  }
  return RestartAfterRebuild(walk);
}

bool TZipExtractor::RestartAfterRebuild(CentralWalk& walk) {
  RebuildOrRecover(walk.how);
  if (!Rebuilt) return false;
  walk.Restart(archiveFile_.get());
  return true;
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
