// A small host for the decoders: the entry's compressed bytes in one or
// more in-memory parts, an in-memory output file, and a record of what the
// decoders asked of it (blocks written, decryptions, message pumps).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui_hooks.h"
#include "tests/support/memory_stream.h"
#include "tests/support/zip_builder.h"
#include "zip/decode/decompress_state.h"
#include "zip/decode/method_table.h"

namespace decode_test {

using testing_support::MemoryStream;

using testing_support::Crc32;

// The test "cipher" of the decryption hooks: every byte XOR key.
inline std::string XorWith(std::string bytes, uint8_t key) {
  for (char& c : bytes) c = static_cast<char>(c ^ key);
  return bytes;
}

class TestHost : public zip::TDecompressHost {
 public:
  explicit TestHost(const std::vector<std::string>& parts) {
    for (const std::string& part : parts) parts_.push_back(std::make_unique<MemoryStream>(part));
  }

  zip::TZipHeaderInfo& WorkEntry() override { return entry; }
  platform::TStream& ArchiveStream() override { return *parts_[current_]; }
  bool ArchiveSpansParts() const override { return parts_.size() > 1; }
  platform::TStream* NextPart() override {
    if (current_ + 1 >= parts_.size()) return nullptr;
    return parts_[++current_].get();
  }
  bool DoProcessMessages() const override { return processMessages; }
  // The test "cipher" is an XOR with key, so a decrypted block is exact.
  void DecryptCompressedBlock(uint8_t* block, int32_t length) override {
    compressedDecrypts.push_back(length);
    for (int32_t i = 0; i < length; ++i) block[i] ^= key;
  }
  bool MayDecryptAhead() const override { return decryptAhead; }
  void DecryptStoredBlock(uint8_t* block, int32_t length) override {
    storedDecrypts.push_back(length);
    for (int32_t i = 0; i < length; ++i) block[i] ^= key;
  }
  void BlockWritten(uint64_t entryBytesWritten, uint32_t blockSize) override {
    blocks.push_back(blockSize);
    totals.push_back(entryBytesWritten);
  }

  int32_t ShowEngineMessage(int32_t messageId, const std::string& text, const std::string& caption,
                            uint32_t flags) override {
    messages.push_back(std::to_string(messageId) + " " + caption + ": " + text + " " + std::to_string(flags));
    return 1;
  }

  MemoryStream& Part(size_t i) { return *parts_[i]; }

  zip::TZipHeaderInfo entry;
  bool processMessages = true;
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

// One entry decoded the way the extraction driver does it: the entry's
// sizes in WorkEntry, the state reset, the output stream at 0.
struct DecodeRun {
  DecodeRun(const std::vector<std::string>& parts, uint16_t method, int64_t uncompressedSize,
            int64_t compressedSize = -1)
      : host(parts), state(host) {
    if (compressedSize < 0) {
      compressedSize = 0;
      for (const std::string& part : parts) compressedSize += static_cast<int64_t>(part.size());
    }
    host.entry.CompressionMethod = method;
    host.entry.StoredUncompressedSize = static_cast<uint32_t>(uncompressedSize);
    host.entry.SetCompressedSize(compressedSize);
    state.BeginEntry(out);
  }

  void Decode() {
    zip::TMethodRoutine routine = zip::MethodRoutine(host.entry.CompressionMethod);
    ASSERT_NE(routine, nullptr);
    routine(state);
  }
  const std::string& Output() const { return out.Data(); }
  // The CRC-32 as the driver compares it.
  uint32_t Crc() const { return ~state.Crc; }

  TestHost host;
  MemoryStream out;
  zip::TDecompressState state;
  int pumps = 0;
  platform::ScopedHook<platform::MessagePumpHook> counting{platform::SetMessagePumpHook, [this] { ++pumps; }};
};

}  // namespace decode_test
