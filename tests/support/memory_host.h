// The decoders' host over an entry held in memory, and an output stream
// that only counts: what benchmarks and fuzzers drive a decoder with.
// Decryption does nothing unless a subclass provides it.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/memory_stream.h"
#include "zip/decode/decompress_host.h"

namespace testing_support {

class NullStream : public platform::TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override { return count; }
  int64_t Seek(int64_t, int) override { return 0; }
};

class MemoryHost : public zip::TDecompressHost {
 public:
  explicit MemoryHost(std::string compressed) : archive(std::move(compressed)) {}
  zip::TZipHeaderInfo& WorkEntry() override { return entry; }
  platform::TStream& ArchiveStream() override { return archive; }
  bool ArchiveSpansParts() const override { return false; }
  platform::TStream* NextPart() override { return nullptr; }
  bool DoProcessMessages() const override { return false; }
  void DecryptCompressedBlock(uint8_t*, int32_t) override {}
  bool MayDecryptAhead() const override { return false; }
  void DecryptStoredBlock(uint8_t*, int32_t) override {}
  int32_t ShowEngineMessage(int32_t, const std::string&, const std::string&, uint32_t) override { return 1; }
  void BlockWritten(uint64_t, uint32_t) override {}

  zip::TZipHeaderInfo entry;
  MemoryStream archive;
};

}  // namespace testing_support
