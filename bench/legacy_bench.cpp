// The older methods' decoders on 8 MB of text-like and of random data,
// encoded by the test encoders, output to a stream that only counts:
// bytes_per_second is uncompressed output. Reduce has no peer on this
// machine; this is where its speed is measured.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "tests/support/legacy_encoders.h"
#include "tests/support/memory_host.h"
#include "tests/support/sample_data.h"
#include "zip/decode/decompress_state.h"
#include "zip/decode/method_table.h"

namespace {

constexpr size_t kSize = 8u << 20;

const std::string& Plain(bool text) {
  static const std::string kText = testing_support::SampleText(kSize, 7);
  static const std::string kNoise = testing_support::SampleNoise(kSize, 7);
  return text ? kText : kNoise;
}

// Encoded once per method and content.
const std::string& Encoded(uint16_t method, bool text) {
  static std::map<std::pair<uint16_t, bool>, std::string> cache;
  auto found = cache.find({method, text});
  if (found != cache.end()) return found->second;
  const std::string& plain = Plain(text);
  std::string data = method == 1   ? testing_support::Shrink(plain)
                     : method == 6 ? testing_support::Implode(plain)
                                   : testing_support::Reduce(plain, {.factor = method - 1});
  return cache[{method, text}] = data;
}

void BM_Legacy(benchmark::State& state) {
  auto method = static_cast<uint16_t>(state.range(0));
  bool text = state.range(1) != 0;
  const std::string& data = Encoded(method, text);
  testing_support::MemoryHost host(data);
  testing_support::NullStream out;
  zip::TDecompressState decoder(host);
  for (auto _ : state) {
    host.archive.SetPosition(0);
    host.entry.CompressionMethod = method;
    host.entry.Flags = method == 6 ? testing_support::ImplodeFlags({}) : 0;
    host.entry.StoredUncompressedSize = static_cast<uint32_t>(kSize);
    host.entry.SetCompressedSize(static_cast<int64_t>(data.size()));
    decoder.ResetForEntry();
    decoder.CompressedLeft = static_cast<int64_t>(data.size());
    decoder.TargetSize = static_cast<int64_t>(kSize);
    decoder.OutStream = &out;
    zip::MethodRoutine(method)(decoder);
    benchmark::DoNotOptimize(decoder.Crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
  state.SetLabel(std::string(method == 1 ? "unshrink" : method == 6 ? "explode" : "unreduce f" + std::to_string(method - 1)) +
                 (text ? " text" : " random"));
}

}  // namespace

BENCHMARK(BM_Legacy)->ArgsProduct({{1, 2, 3, 4, 5, 6}, {1, 0}})->Unit(benchmark::kMillisecond);
