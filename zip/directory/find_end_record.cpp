// The search for the end of central directory record. It lies at the end
// of the archive, behind it only the archive comment of at most 65,535
// bytes, so one read of the last 65,557 bytes holds it. The search goes
// backwards and takes the first signature it meets: a comment that itself
// holds the four signature bytes (at least 22 bytes before the end) wins
// over the real record, and the comment length is not checked against the
// bytes that follow.
#include <algorithm>
#include <vector>

#include "zip/records/end_central.h"
#include "zip/records/record_layouts.h"

namespace zip {

namespace {

constexpr int64_t kRecordSize = static_cast<int64_t>(layout::end_record::kSize);
constexpr int64_t kSearchWindow = kRecordSize + static_cast<int64_t>(layout::end_record::kMaxCommentLength);
constexpr int64_t kLocatorSize = static_cast<int64_t>(layout::zip64_locator::kSize);
constexpr int64_t kZip64EndSize = static_cast<int64_t>(layout::zip64_end::kSize);

// The fixed part of a Zip64 end record at offset, when its signature is there.
bool ReadZip64End(platform::TStream& stream, int64_t offset, Zip64EndBytes& record) {
  if (offset < 0 || offset > stream.Size() - kZip64EndSize) return false;
  stream.SetPosition(offset);
  if (stream.Read(record.data(), kZip64EndSize) != kZip64EndSize) return false;
  return layout::LeReader(record).U32At(layout::zip64_end::kSignature) == layout::kZip64EndSignature;
}

}  // namespace

bool TEndCentral::FindEndRecord(platform::TStream& stream) {
  const int64_t size = stream.Size();
  if (size == 0) return true;  // an empty archive: no entries, the cleared record
  if (size < kRecordSize) return false;

  const int64_t window = std::min(size, kSearchWindow);
  std::vector<uint8_t> buffer(static_cast<size_t>(window));
  stream.SetPosition(size - window);
  if (stream.Read(buffer.data(), window) != window) return false;
  layout::LeReader bytes(buffer);

  int64_t at = window - kRecordSize;
  while (at >= 0 && bytes.U32At(static_cast<size_t>(at)) != layout::kEndRecordSignature) --at;
  if (at < 0) return false;

  namespace rec = layout::end_record;
  const auto record = static_cast<size_t>(at);
  const uint32_t signature = Signature;
  Clear();  // drops the comment and the Zip64 records of an earlier record
  Signature = signature;
  StoredThisDisk = bytes.U16At(record + rec::kThisDisk);
  StoredCentralStartDisk = bytes.U16At(record + rec::kCentralStartDisk);
  EntriesThisDisk = bytes.U16At(record + rec::kEntriesThisDisk);
  StoredTotalEntries = bytes.U16At(record + rec::kTotalEntries);
  CentralSize = bytes.U32At(record + rec::kCentralSize);
  StoredCentralOffset = bytes.U32At(record + rec::kCentralOffset);
  CommentLength = bytes.U16At(record + rec::kCommentLength);
  CommentPos = static_cast<uint64_t>(size - window + at + kRecordSize);

  // A Zip64 locator counts only when it ends exactly where the record begins.
  if (at < kLocatorSize) return true;
  const auto locatorAt = static_cast<size_t>(at - kLocatorSize);
  if (bytes.U32At(locatorAt) != layout::kZip64LocatorSignature) return true;
  Zip64LocatorBytes locator{};
  std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(locatorAt), locator.size(), locator.begin());
  TakeZip64Records(stream, locator, static_cast<uint64_t>(size - window) + locatorAt);
  return true;
}

/*
 * The twenty bytes before the end record may be a locator only by chance:
 * an entry comment that ends in "PK\6\7" and sixteen bytes of text lies
 * right there.  So a locator is taken only when it is consistent: the disk
 * it names for the Zip64 end record is one of the archive's disks, and a
 * Zip64 end record starts at the offset it names, or, when data in front
 * of the archive shifted every offset, right before the locator, where
 * every writer puts it.  Otherwise the archive is a plain one.  The Zip64
 * end record is read from this stream, whatever disk the locator names.
 */
void TEndCentral::TakeZip64Records(platform::TStream& stream, const Zip64LocatorBytes& locator, uint64_t locatorAt) {
  namespace loc = layout::zip64_locator;
  layout::LeReader fields(locator);
  const uint32_t disk = fields.U32At(loc::kEndRecordDisk);
  const uint32_t totalDisks = fields.U32At(loc::kTotalDisks);
  if (disk >= std::max<uint32_t>(totalDisks, 1)) return;
  const uint64_t named = fields.U64At(loc::kEndRecordOffset);
  const auto beforeLocator = static_cast<int64_t>(locatorAt) - kZip64EndSize;

  Zip64EndBytes zip64End{};
  int64_t found = -1;
  if (named <= static_cast<uint64_t>(stream.Size()) && ReadZip64End(stream, static_cast<int64_t>(named), zip64End))
    found = static_cast<int64_t>(named);
  else if (ReadZip64End(stream, beforeLocator, zip64End))
    found = beforeLocator;
  if (found < 0) return;
  EnsureZip64Locator() = locator;
  EnsureZip64End() = zip64End;
  Zip64EndPos = static_cast<uint64_t>(found);
}

}  // namespace zip
