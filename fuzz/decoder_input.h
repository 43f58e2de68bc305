// How the decoder fuzzer reads an input, shared with the test that replays
// kept inputs so a replay takes exactly the fuzzer's path. The first byte
// picks the variant: bit 0 encrypted (the data then pass the built-in
// decryption, or the stored flush's), bits 1 and 2 Implode's flags, bits 3
// and 4 Reduce's factor. The next two bytes give the declared size (up to
// 64 KB, so a run stays short); the rest is the compressed data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/memory_host.h"
#include "zip/decode/decompress_state.h"
#include "zip/decode/method_table.h"
#include "zip/errors.h"
#include "zip/extract/zip_crypto.h"

namespace fuzz_support {

// The built-in decryption with a fixed password, for the encrypted variant.
class DecoderFuzzHost : public testing_support::MemoryHost {
 public:
  DecoderFuzzHost() : MemoryHost(std::string()) {}
  // A new input: its data and fresh keys (the entry's fields that count are
  // set for every input).
  void LoadInput(std::string data) {
    Load(std::move(data));
    keys.Init("fuzz");
  }
  void DecryptCompressedBlock(uint8_t* block, int32_t length) override { keys.Decrypt({block, static_cast<size_t>(length)}); }
  void DecryptStoredBlock(uint8_t* block, int32_t length) override { keys.Decrypt({block, static_cast<size_t>(length)}); }

  zip::TZipCrypto keys;
};

// Decodes one input with the decoder of method (2 stands for Reduce, whose
// factor the variant picks). The state may have served inputs before.
inline void DecodeFuzzInput(uint16_t method, const uint8_t* data, size_t size, DecoderFuzzHost& host,
                            zip::TDecompressState& state) {
  constexpr size_t kHeaderBytes = 3;
  if (size < kHeaderBytes) return;
  const uint8_t variant = data[0];
  const int64_t declared = data[1] | data[2] << 8;
  std::string compressed(reinterpret_cast<const char*>(data) + kHeaderBytes, size - kHeaderBytes);
  host.LoadInput(compressed);
  testing_support::NullStream out;
  host.entry.CompressionMethod = method == 2 ? static_cast<uint16_t>(2 + ((variant >> 3) & 3)) : method;
  host.entry.Flags = static_cast<uint16_t>(variant & 0x07);
  host.entry.StoredUncompressedSize = static_cast<uint32_t>(declared);
  host.entry.SetCompressedSize(static_cast<int64_t>(compressed.size()));
  state.BeginEntry(out);
  try {
    zip::MethodRoutine(host.entry.CompressionMethod)(state);
  } catch (const zip::EZipExtractorError&) {
    // Damaged data end the entry with one of the engine's exceptions.
  }
  state.EndEntry();
}

}  // namespace fuzz_support
