// One decoder fed through the decompression core, built once per method
// (FUZZ_METHOD); decoder_input.h says how an input is read.
#include <cstddef>
#include <cstdint>

#include "fuzz/decoder_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One state serves every input, as it serves every entry of an extraction
  // run: BeginEntry must leave nothing of the one before behind.
  static fuzz_support::DecoderFuzzHost host;
  static zip::TDecompressState state(host);
  fuzz_support::DecodeFuzzInput(FUZZ_METHOD, data, size, host, state);
  return 0;
}
