// zlib and ISA-L set against each other on one deflated entry, shared by
// the inflater fuzzer and the test that replays its kept inputs. An input
// is the entry: its declared size (2 bytes, little-endian, so a run stays
// short), its declared CRC-32 (4 bytes) and its compressed data.
//
// The two must agree, as far as an entry's fate goes:
// - where both decode the stream to its end, they wrote the same bytes in
//   the same blocks;
// - whatever zlib decodes to its end, ISA-L decodes too;
// - an entry passes (decodes to its end with the declared size and CRC)
//   under both or under neither; except that ISA-L decodes some streams
//   whose code sets zlib refuses (incomplete or over-subscribed codes), and
//   where such a stream's bytes are still the entry's, the entry passes
//   under ISA-L only.
#pragma once

#ifdef ZIP_HAVE_ISAL

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "tests/support/memory_host.h"
#include "zip/decode/decompress_state.h"
#include "zip/decode/inflate.h"
#include "zip/decode/isal_inflater.h"
#include "zip/errors.h"

namespace fuzz_support {

// What became of the entry under one inflater.
struct InflaterOutcome {
  bool ended = false;    // InflateEntry returned: the stream decoded to its end
  std::string failure;   // else the exception's text
  std::string output;    // every byte flushed
  std::vector<uint32_t> blocks;
  uint32_t crc = 0;
};

struct InflaterSide {
  testing_support::MemoryHost host{std::string()};
  zip::TDecompressState state{host};
};

// The entry decoded by one inflater, with one state per inflater kept for
// every input (as a run keeps it for every entry).
inline InflaterOutcome InflateWith(zip::TInflaterMaker inflater, const std::string& compressed, int64_t declared) {
  static InflaterSide sides[2];
  testing_support::MemoryHost& host = sides[inflater == nullptr ? 0 : 1].host;
  zip::TDecompressState& state = sides[inflater == nullptr ? 0 : 1].state;
  host.Load(compressed);
  host.blocks.clear();
  host.entry.CompressionMethod = 8;
  host.entry.StoredUncompressedSize = static_cast<uint32_t>(declared);
  host.entry.SetCompressedSize(static_cast<int64_t>(compressed.size()));
  testing_support::MemoryStream out;
  state.Inflater = inflater;
  state.BeginEntry(out);
  InflaterOutcome outcome;
  try {
    zip::InflateEntry(state);
    outcome.ended = true;
  } catch (const zip::EZipExtractorError& error) {
    outcome.failure = std::string(typeid(error).name()) + " " + error.what();
  }
  state.EndEntry();
  outcome.output = out.Data();
  outcome.blocks = host.blocks;
  outcome.crc = ~state.Crc;
  return outcome;
}

// zlib's own reason for refusing the stream (its msg text), or "".
inline std::string ZlibReason(const std::string& compressed) {
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return "inflateInit2 failed";
  std::vector<Bytef> sink(1 << 16);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = sink.data();
    stream.avail_out = static_cast<uInt>(sink.size());
    result = inflate(&stream, Z_NO_FLUSH);
  }
  std::string reason = result == Z_DATA_ERROR && stream.msg != nullptr ? stream.msg : "";
  inflateEnd(&stream);
  return reason;
}

// The code sets zlib refuses where ISA-L decodes on.
inline bool ZlibRefusesTheCodeSet(const std::string& reason) {
  for (const char* set : {"invalid code lengths set", "invalid literal/lengths set", "invalid distances set"})
    if (reason == set) return true;
  return false;
}

// What the two inflaters disagree on for this input; nothing when they agree.
inline std::optional<std::string> InflatersDisagree(const uint8_t* data, size_t size) {
  constexpr size_t kHeaderBytes = 6;
  if (size < kHeaderBytes) return std::nullopt;
  const int64_t declared = data[0] | data[1] << 8;
  const uint32_t declaredCrc = data[2] | data[3] << 8 | data[4] << 16 | static_cast<uint32_t>(data[5]) << 24;
  const std::string compressed(reinterpret_cast<const char*>(data) + kHeaderBytes, size - kHeaderBytes);
  const InflaterOutcome zlib = InflateWith(nullptr, compressed, declared);
  const InflaterOutcome isal = InflateWith(zip::IsalInflater, compressed, declared);
  auto passes = [&](const InflaterOutcome& o) {
    return o.ended && o.output.size() == static_cast<size_t>(declared) && o.crc == declaredCrc;
  };
  if (zlib.ended && isal.ended && (zlib.output != isal.output || zlib.blocks != isal.blocks))
    return "both decoded the stream, to different bytes or blocks";
  if (zlib.ended && !isal.ended) return "zlib decoded the stream, ISA-L failed: " + isal.failure;
  if (passes(zlib) != passes(isal) && !(passes(isal) && ZlibRefusesTheCodeSet(ZlibReason(compressed))))
    return "the entry passes under " + std::string(passes(zlib) ? "zlib" : "ISA-L") + " only; zlib: " +
           (zlib.ended ? "ended" : zlib.failure) + " (" + ZlibReason(compressed) + "), ISA-L: " +
           (isal.ended ? "ended" : isal.failure);
  return std::nullopt;
}

}  // namespace fuzz_support

#endif
