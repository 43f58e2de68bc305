// The decoders' host over an entry held in memory, in one part or more, and
// an output stream that only counts: what the decoder tests, the benchmarks
// and the fuzzers drive a decoder with. It records what the decoders asked
// of it (blocks written, decryptions, messages). Decryption is the test
// "cipher", every byte XOR key, so a decrypted block is exact; with key 0 it
// changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/memory_stream.h"
#include "zip/decode/decompress_host.h"

namespace testing_support {

class NullStream : public platform::TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override { return count; }
  int64_t Seek(int64_t, int) override { return 0; }
};

// The test cipher on a block.
inline void XorBlock(uint8_t* block, int32_t length, uint8_t key) {
  for (int32_t i = 0; i < length; ++i) block[i] ^= key;
}

// The test cipher on bytes.
inline std::string XorWith(std::string bytes, uint8_t key) {
  for (char& c : bytes) c = static_cast<char>(c ^ key);
  return bytes;
}

class MemoryHost : public zip::TDecompressHost {
 public:
  explicit MemoryHost(std::string compressed) { Load(std::move(compressed)); }
  explicit MemoryHost(const std::vector<std::string>& parts) {
    for (const std::string& part : parts) parts_.push_back(std::make_unique<MemoryStream>(part));
  }

  // Another entry's data, in one part (a fuzzer's next input).
  void Load(std::string compressed) {
    parts_.clear();
    parts_.push_back(std::make_unique<MemoryStream>(std::move(compressed)));
    current_ = 0;
  }
  MemoryStream& Part(size_t i) { return *parts_[i]; }

  zip::TZipHeaderInfo& WorkEntry() override { return entry; }
  platform::TStream& ArchiveStream() override { return *parts_[current_]; }
  bool ArchiveSpansParts() const override { return parts_.size() > 1; }
  platform::TStream* NextPart() override {
    if (current_ + 1 >= parts_.size()) return nullptr;
    return parts_[++current_].get();
  }
  bool DoProcessMessages() const override { return processMessages; }
  void DecryptCompressedBlock(uint8_t* block, int32_t length) override {
    compressedDecrypts.push_back(length);
    XorBlock(block, length, key);
  }
  bool MayDecryptAhead() const override { return decryptAhead; }
  void DecryptStoredBlock(uint8_t* block, int32_t length) override {
    storedDecrypts.push_back(length);
    XorBlock(block, length, key);
  }
  int32_t ShowEngineMessage(int32_t messageId, const std::string& text, const std::string& caption,
                            uint32_t flags) override {
    messages.push_back(std::to_string(messageId) + " " + caption + ": " + text + " " + std::to_string(flags));
    return 1;
  }
  void BlockWritten(uint64_t entryBytesWritten, uint32_t blockSize) override {
    blocks.push_back(blockSize);
    totals.push_back(entryBytesWritten);
  }

  zip::TZipHeaderInfo entry;
  bool processMessages = false;
  bool decryptAhead = false;
  uint8_t key = 0;
  std::vector<uint32_t> blocks;
  std::vector<uint64_t> totals;
  std::vector<int32_t> compressedDecrypts;
  std::vector<int32_t> storedDecrypts;
  std::vector<std::string> messages;

 private:
  std::vector<std::unique_ptr<MemoryStream>> parts_;
  size_t current_ = 0;
};

}  // namespace testing_support
