// The older methods' decoders on 8 MB of text-like and of random data,
// encoded by the test encoders, output to a stream that only counts:
// bytes_per_second is uncompressed output. Reduce has no peer on this
// machine; this is where its speed is measured.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench/entry_runner.h"
#include "tests/support/legacy_encoders.h"
#include "zip/decode/method_table.h"

namespace {

using bench_support::Plain;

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
  uint16_t flags = method == 6 ? testing_support::ImplodeFlags({}) : 0;
  bench_support::RunEntry(state, Encoded(method, text), method, flags, zip::MethodRoutine(method));
  state.SetLabel(std::string(method == 1 ? "unshrink" : method == 6 ? "explode" : "unreduce f" + std::to_string(method - 1)) +
                 (text ? " text" : " random"));
}

}  // namespace

BENCHMARK(BM_Legacy)->ArgsProduct({{1, 2, 3, 4, 5, 6}, {1, 0}})->Unit(benchmark::kMillisecond);
