// Small reads of 1 to 46 bytes, as the directory reader and the decoders
// make them, through the engine's buffered file stream against the same
// reads straight on the file descriptor. The counters show the system calls
// per 8 KB of data: one read() per call in the plain case, one per 8 KB
// block through the buffer, and no seek for the position queries that the
// readers make between their reads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/stream.h"
#include "tests/support/counting_file.h"
#include "zip/streams/buffer_stream.h"
#include "zip/streams/lfn_file_stream.h"

namespace {

constexpr size_t kFileSize = 4u << 20;

// A file of a few MB in /tmp, made once and removed at exit.
const std::string& BenchFile() {
  static const std::string path = [] {
    std::string name = "/tmp/lfn_stream_bench-XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw std::runtime_error("cannot make a file in /tmp");
    std::vector<char> block(1 << 16);
    uint32_t x = 12345;
    for (size_t done = 0; done < kFileSize; done += block.size()) {
      for (char& c : block) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
      if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
        throw std::runtime_error("cannot write " + name);
    }
    ::close(fd);
    static std::string removed = name;
    std::atexit([] { ::unlink(removed.c_str()); });
    return name;
  }();
  return path;
}

// A fixed pseudo-random sequence of read sizes from 1 to 46 bytes.
const std::vector<int64_t>& ReadSizes() {
  static const std::vector<int64_t> sizes = [] {
    std::vector<int64_t> result(4096);
    uint32_t x = 2463534242u;
    for (int64_t& size : result) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      size = 1 + x % 46;
    }
    return result;
  }();
  return sizes;
}

// Reads the whole input in the fixed sequence of sizes; read(buffer, n)
// returns the bytes it delivered. Returns the bytes read.
template <typename ReadFunction>
int64_t ReadAll(ReadFunction read) {
  const auto& sizes = ReadSizes();
  char buffer[64];
  int64_t bytes = 0;
  for (size_t k = 0;; ++k) {
    int64_t got = read(buffer, sizes[k % sizes.size()]);
    if (got <= 0) break;
    bytes += got;
  }
  benchmark::DoNotOptimize(buffer);
  return bytes;
}

void PerBlock(benchmark::State& state, const char* name, int64_t calls, int64_t bytes) {
  state.counters[name] = bytes > 0 ? static_cast<double>(calls) / (static_cast<double>(bytes) / 8192.0) : 0.0;
  state.SetBytesProcessed(bytes);
}

void PlainRead(benchmark::State& state) {
  int fd = ::open(BenchFile().c_str(), O_RDONLY | O_CLOEXEC);
  int64_t calls = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    ::lseek(fd, 0, SEEK_SET);
    bytes += ReadAll([&](char* buffer, int64_t n) -> int64_t {
      ++calls;
      return ::read(fd, buffer, static_cast<size_t>(n));
    });
  }
  ::close(fd);
  PerBlock(state, "read_calls_per_8KB", calls, bytes);
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);

void LFNFileStreamRead(benchmark::State& state) {
  std::string name = platform::FromOsPath(BenchFile());
  int64_t fills = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    zip::TLFNFileStream stream(name, zip::kStreamBufferSize, false, platform::fmOpenRead | platform::fmShareDenyWrite);
    stream.AfterFill = [&fills] { ++fills; };
    bytes += ReadAll([&](char* buffer, int64_t n) { return stream.Read(buffer, n); });
  }
  PerBlock(state, "read_calls_per_8KB", fills, bytes);
}
BENCHMARK(LFNFileStreamRead)->Unit(benchmark::kMillisecond);

// The same reads with a position query before each, as a record reader that
// remembers where it started does; the file under the buffer counts the
// calls made on it.
void BufferedReadWithPosition(benchmark::State& state) {
  std::string name = platform::FromOsPath(BenchFile());
  int64_t reads = 0;
  int64_t seeks = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    testing_support::CountingFile file(name, platform::fmOpenRead | platform::fmShareDenyWrite);
    zip::TS_BufferStream stream(&file, zip::kStreamBufferSize);
    int64_t positions = 0;
    bytes += ReadAll([&](char* buffer, int64_t n) {
      positions += stream.Position();
      return stream.Read(buffer, n);
    });
    benchmark::DoNotOptimize(positions);
    reads += file.reads;
    seeks += file.seeks;
  }
  PerBlock(state, "read_calls_per_8KB", reads, bytes);
  PerBlock(state, "seek_calls_per_8KB", seeks, bytes);
}
BENCHMARK(BufferedReadWithPosition)->Unit(benchmark::kMillisecond);

}  // namespace
