// The Deflate loop of the extraction: InflateEntry feeding zlib 32 KB blocks
// and flushing 32 KB blocks through the core's flush (size guard, CRC-32,
// progress), against zlib alone on the same stream with large buffers and
// the same CRC (the floor), and the stored path for comparison. The output
// goes to a stream that only counts, so the file system is out of the
// picture; bytes_per_second is uncompressed output.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "bench/entry_runner.h"
#include "tests/support/zip_builder.h"
#include "zip/decode/decompress_state.h"
#include "zip/decode/inflate.h"
#include "zip/decode/unstore.h"

namespace {

using bench_support::kSize;
using bench_support::Plain;
using bench_support::RunEntry;

const std::string& Deflated(bool text) {
  static const std::string kText = testing_support::Deflate(Plain(true));
  static const std::string kNoise = testing_support::Deflate(Plain(false));
  return text ? kText : kNoise;
}

void BM_InflateEntry(benchmark::State& state) { RunEntry(state, Deflated(state.range(0) != 0), 8, 0, zip::InflateEntry); }

void BM_UnStore(benchmark::State& state) { RunEntry(state, Plain(true), 0, 0, zip::UnStore); }

// zlib with the whole stream offered at once and 256 KB of output space:
// what the 32 KB blocks cost on top of it.
void BM_ZlibFloor(benchmark::State& state) {
  const std::string& compressed = Deflated(state.range(0) != 0);
  std::vector<Bytef> out(256 << 10);
  for (auto _ : state) {
    z_stream stream{};
    inflateInit2(&stream, -15);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    uLong crc = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      result = inflate(&stream, Z_NO_FLUSH);
      if (result < 0) state.SkipWithError("zlib failed");
      if (result < 0) break;
      crc = crc32(crc, out.data(), static_cast<uInt>(out.size() - stream.avail_out));
    }
    inflateEnd(&stream);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

}  // namespace

// Argument: 1 for text-like data, 0 for random bytes.
BENCHMARK(BM_InflateEntry)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibFloor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnStore)->Unit(benchmark::kMillisecond);
