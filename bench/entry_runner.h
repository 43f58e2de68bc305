// What the decoder benchmarks share: 8 MB of text-like and of random data,
// and one entry decoded again and again from memory into a stream that
// only counts; bytes_per_second is uncompressed output.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "tests/support/memory_host.h"
#include "tests/support/sample_data.h"
#include "zip/decode/decompress_state.h"

namespace bench_support {

constexpr size_t kSize = 8u << 20;

inline const std::string& Plain(bool text) {
  static const std::string kText = testing_support::SampleText(kSize, 7);
  static const std::string kNoise = testing_support::SampleNoise(kSize, 7);
  return text ? kText : kNoise;
}

// inflater: what deflated entries are inflated with (nullptr: zlib).
inline void RunEntry(benchmark::State& state, const std::string& data, uint16_t method, uint16_t flags,
                     void (*routine)(zip::TDecompressState&), zip::TInflaterMaker inflater = nullptr) {
  testing_support::MemoryHost host(data);
  testing_support::NullStream out;
  zip::TDecompressState decoder(host);
  decoder.Inflater = inflater;
  for (auto _ : state) {
    host.Part(0).SetPosition(0);
    host.entry.CompressionMethod = method;
    host.entry.Flags = flags;
    host.entry.StoredUncompressedSize = static_cast<uint32_t>(kSize);
    host.entry.SetCompressedSize(static_cast<int64_t>(data.size()));
    decoder.BeginEntry(out);
    routine(decoder);
    benchmark::DoNotOptimize(decoder.Crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

}  // namespace bench_support
