// Hand-made ZIP records for tests: central and local headers, Zip64 extra
// blocks and DOS date-times, with fields set by name and defaults that make
// a plain stored entry.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "tests/support/bytes.h"

namespace testing_support {

// Packs a DOS date-time without checking the fields (tests make bad ones).
constexpr uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
         (static_cast<uint32_t>(day) << 16) | (static_cast<uint32_t>(hour) << 11) |
         (static_cast<uint32_t>(minute) << 5) | static_cast<uint32_t>(second / 2);
}

inline constexpr uint32_t kSampleDateTime = DosDateTime(2021, 6, 15, 10, 30, 20);

struct CentralFields {
  uint16_t madeBy = 20;  // MS-DOS host, version 2.0
  uint16_t needed = 20;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t dateTime = kSampleDateTime;
  uint32_t crc = 0x12345678;
  uint32_t compressed = 100;
  uint32_t uncompressed = 300;
  uint16_t disk = 0;
  uint16_t internal = 0;
  uint32_t external = 0x20;
  uint32_t localOffset = 0;
  std::string name = "a.txt";
  std::string extra{};
  std::string comment{};
};

inline std::string CentralHeader(const CentralFields& f) {
  return Bytes()
      .U32(0x02014B50)
      .U16(f.madeBy)
      .U16(f.needed)
      .U16(f.flags)
      .U16(f.method)
      .U32(f.dateTime)
      .U32(f.crc)
      .U32(f.compressed)
      .U32(f.uncompressed)
      .U16(static_cast<uint16_t>(f.name.size()))
      .U16(static_cast<uint16_t>(f.extra.size()))
      .U16(static_cast<uint16_t>(f.comment.size()))
      .U16(f.disk)
      .U16(f.internal)
      .U32(f.external)
      .U32(f.localOffset)
      .Raw(f.name)
      .Raw(f.extra)
      .Raw(f.comment)
      .Str();
}

struct LocalFields {
  uint16_t needed = 20;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t dateTime = kSampleDateTime;
  uint32_t crc = 0x12345678;
  uint32_t compressed = 100;
  uint32_t uncompressed = 300;
  std::string name = "a.txt";
  std::string extra{};
};

// The local header with its name and extra field (no data).
inline std::string LocalHeader(const LocalFields& f) {
  return Bytes()
      .U32(0x04034B50)
      .U16(f.needed)
      .U16(f.flags)
      .U16(f.method)
      .U32(f.dateTime)
      .U32(f.crc)
      .U32(f.compressed)
      .U32(f.uncompressed)
      .U16(static_cast<uint16_t>(f.name.size()))
      .U16(static_cast<uint16_t>(f.extra.size()))
      .Raw(f.name)
      .Raw(f.extra)
      .Str();
}

// A Zip64 extended-information block: the given 8-byte values in order,
// then the 4-byte disk number when there is one.
inline std::string Zip64Block(std::initializer_list<uint64_t> values, std::optional<uint32_t> disk = {}) {
  Bytes data;
  for (uint64_t v : values) data.U64(v);
  if (disk) data.U32(*disk);
  return Bytes().U16(0x0001).U16(static_cast<uint16_t>(data.Size())).Raw(data.Str()).Str();
}

// Any other extra block.
inline std::string ExtraBlock(uint16_t id, const std::string& data) {
  return Bytes().U16(id).U16(static_cast<uint16_t>(data.size())).Raw(data).Str();
}

}  // namespace testing_support
