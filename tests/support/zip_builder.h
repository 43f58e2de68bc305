// Whole archives made by hand for tests that need what no archiver writes:
// names that climb out of the destination, drive letters, wrong CRCs or
// sizes, unknown methods, data cut short. Stored and deflated entries with
// a plain end record; every field can be overridden.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/zip_records.h"

namespace testing_support {

struct ArchiveEntry {
  std::string name{};   // as stored ("/" or "\" separators; a trailing one makes a directory entry)
  std::string content{};  // the uncompressed bytes
  uint16_t method = 0;  // 8 deflates content; any other number stores it under that number
  uint16_t flags = 0;
  uint16_t madeBy = 20;  // MS-DOS host; 0x031E for an entry made on Unix
  uint32_t external = 0x20;
  uint32_t dateTime = kSampleDateTime;
  std::optional<uint32_t> crc{};         // default: the content's CRC-32
  std::optional<uint32_t> uncompressed{};  // default: the content's size
  std::optional<std::string> data{};     // default: content, deflated for method 8
  std::optional<size_t> dataWritten{};     // write only this much of the data (sizes unchanged)
  std::string extra{};                     // the extra field of both headers (a Zip64 block, say)
};

inline uint32_t Crc32(const std::string& bytes) {
  return static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// Raw Deflate (no zlib wrapper), as a ZIP writer stores it; zlib's default
// level unless another (0 to 9) is asked for.
inline std::string Deflate(const std::string& bytes, int level = Z_DEFAULT_COMPRESSION) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

// A plain end record for count entries of one part.
inline std::string EndRecord(size_t count, size_t centralSize, size_t centralOffset) {
  return Bytes()
      .U32(0x06054B50)
      .U16(0)
      .U16(0)
      .U16(static_cast<uint16_t>(count))
      .U16(static_cast<uint16_t>(count))
      .U32(static_cast<uint32_t>(centralSize))
      .U32(static_cast<uint32_t>(centralOffset))
      .U16(0)
      .Str();
}

inline std::string BuildArchive(const std::vector<ArchiveEntry>& entries) {
  std::string archive;
  std::string central;
  for (const ArchiveEntry& e : entries) {
    std::string data = e.data ? *e.data : e.method == 8 ? Deflate(e.content) : e.content;
    uint32_t crc = e.crc ? *e.crc : Crc32(e.content);
    auto uncompressed = static_cast<uint32_t>(e.uncompressed ? *e.uncompressed : e.content.size());
    auto compressed = static_cast<uint32_t>(data.size());
    auto offset = static_cast<uint32_t>(archive.size());
    archive += LocalHeader({.flags = e.flags,
                            .method = e.method,
                            .dateTime = e.dateTime,
                            .crc = crc,
                            .compressed = compressed,
                            .uncompressed = uncompressed,
                            .name = e.name,
                            .extra = e.extra});
    archive += e.dataWritten ? data.substr(0, *e.dataWritten) : data;
    central += CentralHeader({.madeBy = e.madeBy,
                              .flags = e.flags,
                              .method = e.method,
                              .dateTime = e.dateTime,
                              .crc = crc,
                              .compressed = compressed,
                              .uncompressed = uncompressed,
                              .external = e.external,
                              .localOffset = offset,
                              .name = e.name,
                              .extra = e.extra});
  }
  return archive + central + EndRecord(entries.size(), central.size(), archive.size());
}

}  // namespace testing_support
