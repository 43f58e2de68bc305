// One decoder fed through the decompression core, built once per method
// (FUZZ_METHOD). The first input byte picks the variant: bit 0 encrypted
// (the data then pass the built-in decryption, or the stored flush's), bits
// 1 and 2 Implode's flags, bits 3 and 4 Reduce's factor. The next two bytes
// give the declared size (up to 64 KB, so a run stays short); the rest is
// the compressed data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui_hooks.h"
#include "tests/support/memory_host.h"
#include "zip/decode/decompress_state.h"
#include "zip/decode/method_table.h"
#include "zip/errors.h"
#include "zip/extract/zip_crypto.h"

namespace {

constexpr size_t kHeaderBytes = 3;

// The built-in decryption with a fixed password, for the encrypted variant.
class FuzzHost : public testing_support::MemoryHost {
 public:
  FuzzHost() : MemoryHost({}) {}
  // A new input: its data and fresh keys (the entry's fields that count are
  // set for every input).
  void Load(std::string data) {
    archive = testing_support::MemoryStream(std::move(data));
    keys.Init("fuzz");
  }
  void DecryptCompressedBlock(uint8_t* block, int32_t length) override { keys.Decrypt({block, static_cast<size_t>(length)}); }
  void DecryptStoredBlock(uint8_t* block, int32_t length) override { keys.Decrypt({block, static_cast<size_t>(length)}); }

  zip::TZipCrypto keys;
};

uint16_t MethodFor(uint8_t variant) {
  if (FUZZ_METHOD == 2) return static_cast<uint16_t>(2 + ((variant >> 3) & 3));  // Reduce, factors 1 to 4
  return FUZZ_METHOD;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return 0;
  const uint8_t variant = data[0];
  const int64_t declared = data[1] | data[2] << 8;
  std::string compressed(reinterpret_cast<const char*>(data) + kHeaderBytes, size - kHeaderBytes);
  // One state serves every input, as it serves every entry of an extraction
  // run: BeginEntry must leave nothing of the one before behind.
  static FuzzHost host;
  static zip::TDecompressState state(host);
  host.Load(compressed);
  testing_support::NullStream out;
  host.entry.CompressionMethod = MethodFor(variant);
  host.entry.Flags = static_cast<uint16_t>(variant & 0x07);
  host.entry.StoredUncompressedSize = static_cast<uint32_t>(declared);
  host.entry.SetCompressedSize(static_cast<int64_t>(compressed.size()));
  state.BeginEntry(out);
  try {
    zip::MethodRoutine(host.entry.CompressionMethod)(state);
  } catch (const zip::EZipExtractorError&) {
    // Damaged data end the entry with one of the engine's exceptions.
  }
  return 0;
}
