// The Deflate loop of the extraction with each inflater: InflateEntry
// feeding the decoder blocks and flushing blocks through the core's flush
// (size guard, CRC-32, progress), against each library alone on the same
// stream with all of it offered at once, 256 KB of output space and the
// same CRC (the floors). Then the stored path, and the CRC-32 itself: the
// engine's (ISA-L's where the build has it) and zlib's. The output goes to a
// stream that only counts, so the file system is out of the picture;
// bytes_per_second is uncompressed output.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "bench/entry_runner.h"
#include "tests/support/zip_builder.h"
#include "zip/decode/crc32.h"
#include "zip/decode/decompress_state.h"
#include "zip/decode/inflate.h"
#include "zip/decode/unstore.h"
#ifdef ZIP_HAVE_ISAL
#include <isa-l.h>

#include "zip/decode/isal_inflater.h"
#endif

namespace {

using bench_support::kSize;
using bench_support::Plain;
using bench_support::RunEntry;

constexpr size_t kOutSpace = 256 << 10;

const std::string& Deflated(bool text) {
  static const std::string kText = testing_support::Deflate(Plain(true));
  static const std::string kNoise = testing_support::Deflate(Plain(false));
  return text ? kText : kNoise;
}

// Arguments: 1 for text-like data, 0 for random bytes; 0 for zlib, 1 for
// ISA-L.
void BM_InflateEntry(benchmark::State& state) {
  zip::TInflaterMaker inflater = nullptr;
  if (state.range(1) == 1) {
#ifdef ZIP_HAVE_ISAL
    inflater = zip::IsalInflater;
#else
    state.SkipWithError("this build has no ISA-L");
    return;
#endif
  }
  RunEntry(state, Deflated(state.range(0) != 0), 8, 0, zip::InflateEntry, inflater);
}

void BM_ZlibFloor(benchmark::State& state) {
  const std::string& compressed = Deflated(state.range(0) != 0);
  std::vector<Bytef> out(kOutSpace);
  for (auto _ : state) {
    z_stream stream{};
    inflateInit2(&stream, -15);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    uint32_t crc = 0xFFFFFFFF;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      result = inflate(&stream, Z_NO_FLUSH);
      if (result < 0) state.SkipWithError("zlib failed");
      if (result < 0) break;
      crc = zip::UpdateCrcRegister(crc, out.data(), out.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_UnStore(benchmark::State& state) { RunEntry(state, Plain(true), 0, 0, zip::UnStore); }

// The CRC-32 of 8 MB in 256 KB blocks, as the flush computes it.
// Argument: 0 the engine's, 1 zlib's crc32_z.
void BM_Crc32(benchmark::State& state) {
  const std::string& data = Plain(false);
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  for (auto _ : state) {
    uint32_t crc = 0;
    for (size_t at = 0; at < data.size(); at += kOutSpace) {
      if (state.range(0) == 0)
        crc = ~zip::UpdateCrcRegister(~crc, bytes + at, kOutSpace);
      else
        crc = static_cast<uint32_t>(::crc32_z(crc, bytes + at, kOutSpace));
    }
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

#ifdef ZIP_HAVE_ISAL
void BM_IsalFloor(benchmark::State& state) {
  const std::string& compressed = Deflated(state.range(0) != 0);
  std::vector<uint8_t> out(kOutSpace);
  auto inflater = std::make_unique<inflate_state>();
  for (auto _ : state) {
    inflate_state& s = *inflater;
    isal_inflate_init(&s);
    s.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(compressed.data()));
    s.avail_in = static_cast<uint32_t>(compressed.size());
    uint32_t crc = 0xFFFFFFFF;
    while (s.block_state != ISAL_BLOCK_FINISH) {
      s.next_out = out.data();
      s.avail_out = static_cast<uint32_t>(out.size());
      if (isal_inflate(&s) != ISAL_DECOMP_OK) {
        state.SkipWithError("ISA-L failed");
        break;
      }
      crc = zip::UpdateCrcRegister(crc, out.data(), out.size() - s.avail_out);
    }
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_IsalFloor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_InflateEntry)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibFloor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
