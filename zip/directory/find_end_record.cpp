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
  Clear();  // drops the comment loaded for an earlier record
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
  auto& locator = EnsureZip64Locator();
  std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(locatorAt), locator.size(), locator.begin());

  // The locator's disk number is not used: the Zip64 end record is read from
  // this stream, at its offset from the start.
  const uint64_t zip64EndAt = layout::LeReader(locator).U64At(layout::zip64_locator::kEndRecordOffset);
  std::array<uint8_t, layout::zip64_end::kSize> zip64End{};
  if (zip64EndAt > static_cast<uint64_t>(size)) return false;
  stream.SetPosition(static_cast<int64_t>(zip64EndAt));
  // A Zip64 end record cut short by the end of the file makes the record unusable.
  if (stream.Read(zip64End.data(), static_cast<int64_t>(zip64End.size())) != static_cast<int64_t>(zip64End.size()))
    return false;
  EnsureZip64End() = zip64End;
  return true;
}

}  // namespace zip
