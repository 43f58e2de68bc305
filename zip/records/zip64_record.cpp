/*
 * Reads and writes each field of an entry's Zip64 block in Bytes, little-endian, at the fixed
 * offsets of layout::zip64_block, through a LeReader or LeWriter built over the 32-byte array on
 * each call. Every offset plus width ends within the 32 bytes (the last, disk start, at 28 + 4),
 * so none of these calls throws.
 */
#include "zip/records/zip64_record.h"

#include "zip/records/record_layouts.h"

namespace zip {

namespace block = layout::zip64_block;

uint16_t TZip64Record::HeaderId() const { return layout::LeReader(Bytes).U16At(block::kHeaderId); }
uint16_t TZip64Record::DataSize() const { return layout::LeReader(Bytes).U16At(block::kDataSize); }
uint64_t TZip64Record::UncompressedSize() const { return layout::LeReader(Bytes).U64At(block::kUncompressedSize); }
uint64_t TZip64Record::CompressedSize() const { return layout::LeReader(Bytes).U64At(block::kCompressedSize); }
uint64_t TZip64Record::LocalOffset() const { return layout::LeReader(Bytes).U64At(block::kLocalOffset); }
uint32_t TZip64Record::DiskStart() const { return layout::LeReader(Bytes).U32At(block::kDiskStart); }

// A setter touches only its own bytes; the header ID and data size are left as they were.
void TZip64Record::SetHeaderId(uint16_t v) { layout::LeWriter(Bytes).U16At(block::kHeaderId, v); }
void TZip64Record::SetDataSize(uint16_t v) { layout::LeWriter(Bytes).U16At(block::kDataSize, v); }
void TZip64Record::SetUncompressedSize(uint64_t v) { layout::LeWriter(Bytes).U64At(block::kUncompressedSize, v); }
void TZip64Record::SetCompressedSize(uint64_t v) { layout::LeWriter(Bytes).U64At(block::kCompressedSize, v); }
void TZip64Record::SetLocalOffset(uint64_t v) { layout::LeWriter(Bytes).U64At(block::kLocalOffset, v); }
void TZip64Record::SetDiskStart(uint32_t v) { layout::LeWriter(Bytes).U32At(block::kDiskStart, v); }

}  // namespace zip
