// The Zip64 extended-information block of one entry, kept in the layout of
// a complete extra block so that a block from a local header is kept byte
// for byte: ID (2), data size (2), uncompressed size (8), compressed size
// (8), local header offset (8), disk start number (4).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zip/records/record_layouts.h"

namespace zip {

struct TZip64Record {
  static constexpr size_t kSize = layout::zip64_block::kSize;
  std::array<uint8_t, kSize> Bytes{};

  uint16_t HeaderId() const;
  uint16_t DataSize() const;
  uint64_t UncompressedSize() const;
  uint64_t CompressedSize() const;
  uint64_t LocalOffset() const;
  uint32_t DiskStart() const;
  void SetHeaderId(uint16_t v);
  void SetDataSize(uint16_t v);
  void SetUncompressedSize(uint64_t v);
  void SetCompressedSize(uint64_t v);
  void SetLocalOffset(uint64_t v);
  void SetDiskStart(uint32_t v);
};

}  // namespace zip
