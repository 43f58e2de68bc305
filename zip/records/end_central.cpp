/*
 * Keeps the end-of-central-directory record as its narrow stored fields plus an optional Zip64 end
 * record and locator held as little-endian byte buffers. Each getter returns the stored field
 * unless it holds the Zip64 marker and a Zip64 end record exists; only then does it read the wider
 * field from that record. The setters do the reverse: a value that does not fit puts the marker in
 * the stored field and writes the full value into a Zip64 end record, creating one first if
 * needed. Clear drops both Zip64 buffers along with the comment, so state from an earlier archive
 * does not carry over.
 */
#include "zip/records/end_central.h"

namespace zip {

using layout::LeReader;
using layout::LeWriter;
namespace z64 = layout::zip64_end;
namespace locator = layout::zip64_locator;

namespace {

// Values of a Zip64 end record the engine makes itself.
// The size field counts the record from the field after it: 44.
constexpr uint64_t kCreatedZip64EndRestSize = z64::kSize - z64::kVersionMadeBy;
constexpr uint16_t kCreatedZip64Version = 45;
constexpr uint32_t kCreatedLocatorTotalDisks = 1;

}  // namespace

TEndCentral::TEndCentral() { Clear(); }

TEndCentral::~TEndCentral() = default;

// An archive read after one with Zip64 records must not see their values
// behind a genuine 0xFFFF or 0xFFFFFFFF, so the Zip64 records go as well.
void TEndCentral::Clear() {
  Signature = layout::kEndRecordSignature;
  StoredThisDisk = 0;
  StoredCentralStartDisk = 0;
  EntriesThisDisk = 0;
  StoredTotalEntries = 0;
  CentralSize = 0;
  StoredCentralOffset = 0;
  CommentLength = 0;
  comment_.reset();
  CommentPos = 0;
  Zip64EndPos = 0;
  zip64End_.reset();
  zip64Locator_.reset();
}

uint32_t TEndCentral::ThisDisk() const {
  // A marker with no Zip64 record is returned unchanged: StoredThisDisk 0xFFFF without zip64End_
  // gives 0xFFFF, while with the record it gives the 32-bit field.
  if (StoredThisDisk == layout::kZip64Marker16 && zip64End_) return LeReader(*zip64End_).U32At(z64::kThisDisk);
  return StoredThisDisk;
}

uint32_t TEndCentral::CentralStartDisk() const {
  if (StoredCentralStartDisk == layout::kZip64Marker16 && zip64End_)
    return LeReader(*zip64End_).U32At(z64::kCentralStartDisk);
  return StoredCentralStartDisk;
}

uint64_t TEndCentral::TotalEntries() const {
  if (StoredTotalEntries == layout::kZip64Marker16 && zip64End_) return LeReader(*zip64End_).U64At(z64::kTotalEntries);
  return StoredTotalEntries;
}

uint64_t TEndCentral::CentralOffset() const {
  if (StoredCentralOffset == layout::kZip64Marker32 && zip64End_)
    return LeReader(*zip64End_).U64At(z64::kCentralOffset);
  return StoredCentralOffset;
}

uint64_t TEndCentral::DirectorySize() const {
  if (CentralSize == layout::kZip64Marker32 && zip64End_) return LeReader(*zip64End_).U64At(z64::kCentralSize);
  return CentralSize;
}

uint64_t TEndCentral::DirectoryEnd() const {
  // With a Zip64 end record, the central directory ends where that record starts; otherwise it
  // ends where the end record starts, kSize bytes before the comment. A CommentPos below kSize
  // yields 0 instead of wrapping around in the unsigned subtraction.
  if (zip64End_) return Zip64EndPos;
  return CommentPos >= layout::end_record::kSize ? CommentPos - layout::end_record::kSize : 0;
}

// True only when the offset field holds the marker and no Zip64 record is there to resolve it;
// CountUnknown is the same test for the entry count.
bool TEndCentral::OffsetUnknown() const { return StoredCentralOffset == layout::kZip64Marker32 && !zip64End_; }

bool TEndCentral::CountUnknown() const { return StoredTotalEntries == layout::kZip64Marker16 && !zip64End_; }

void TEndCentral::SetThisDisk(uint32_t value) {
  // The comparison is >=, so a value equal to the marker, such as 0xFFFF, also goes to the Zip64
  // record; stored directly, it would later be read as the marker.
  if (value >= layout::kZip64Marker16) {
    LeWriter(EnsureZip64End()).U32At(z64::kThisDisk, value);
    StoredThisDisk = layout::kZip64Marker16;
  } else {
    StoredThisDisk = static_cast<uint16_t>(value);
  }
}

// A count that fits is also written to an existing Zip64 end record, so the
// two never disagree.
void TEndCentral::SetTotalEntries(uint64_t value) {
  if (value >= layout::kZip64Marker16) {
    LeWriter(EnsureZip64End()).U64At(z64::kTotalEntries, value);
    StoredTotalEntries = layout::kZip64Marker16;
  } else {
    StoredTotalEntries = static_cast<uint16_t>(value);
    if (zip64End_) LeWriter(*zip64End_).U64At(z64::kTotalEntries, value);
  }
}

void TEndCentral::SetCentralOffset(uint64_t value) {
  if (value >= layout::kZip64Marker32) {
    LeWriter(EnsureZip64End()).U64At(z64::kCentralOffset, value);
    StoredCentralOffset = layout::kZip64Marker32;
  } else {
    StoredCentralOffset = static_cast<uint32_t>(value);
  }
}

void TEndCentral::SetComment(const std::string& text) {
  // Empty text leaves no comment buffer and sets the length to 0.
  if (text.empty())
    comment_.reset();
  else
    comment_ = text;
  CommentLength = static_cast<uint16_t>(text.size());
}

Zip64EndBytes& TEndCentral::EnsureZip64End() {
  if (!zip64End_) {
    // Only the signature, the size and the two version fields are written here; the setters fill
    // the other fields as values arrive.
    zip64End_ = std::make_unique<Zip64EndBytes>();
    LeWriter record(*zip64End_);
    record.U32At(z64::kSignature, layout::kZip64EndSignature);
    record.U64At(z64::kRecordSize, kCreatedZip64EndRestSize);
    record.U16At(z64::kVersionMadeBy, kCreatedZip64Version);
    record.U16At(z64::kVersionNeeded, kCreatedZip64Version);
  }
  return *zip64End_;
}

Zip64LocatorBytes& TEndCentral::EnsureZip64Locator() {
  if (!zip64Locator_) {
    zip64Locator_ = std::make_unique<Zip64LocatorBytes>();
    LeWriter record(*zip64Locator_);
    record.U32At(locator::kSignature, layout::kZip64LocatorSignature);
    record.U32At(locator::kTotalDisks, kCreatedLocatorTotalDisks);
  }
  return *zip64Locator_;
}

}  // namespace zip
