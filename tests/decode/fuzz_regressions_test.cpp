// Inputs the fuzzers found crashing or hanging, kept in
// tests/fuzz_regressions/fuzz_<decoder>/ and replayed the way the decoder
// fuzzer reads them: a variant byte (bit 0 encrypted, bits 1 and 2
// Implode's flags, bits 3 and 4 Reduce's factor), the declared size in two
// bytes, then the compressed data. Each must end normally or with one of
// the engine's exceptions, inside its buffers (the sanitizers watch).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/decode/decode_host.h"
#include "tests/support/scratch_dir.h"
#include "zip/errors.h"

namespace decode_test {
namespace {

TEST(FuzzRegressions, EveryKeptInputEndsCleanly) {
  const std::map<std::string, uint16_t> kMethods = {
      {"fuzz_stored", 0}, {"fuzz_inflate", 8}, {"fuzz_unshrink", 1}, {"fuzz_unreduce", 2}, {"fuzz_explode", 6}};
  int replayed = 0;
  for (const auto& [folder, method] : kMethods) {
    std::filesystem::path dir = std::filesystem::path(TESTS_DIR) / "fuzz_regressions" / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
      SCOPED_TRACE(file.path().string());
      std::string input = testing_support::ReadFile(file.path().string());
      if (input.size() < 3) continue;
      auto variant = static_cast<uint8_t>(input[0]);
      int64_t declared = static_cast<uint8_t>(input[1]) | static_cast<uint8_t>(input[2]) << 8;
      DecodeRun run({input.substr(3)}, method == 2 ? static_cast<uint16_t>(2 + ((variant >> 3) & 3)) : method, declared);
      run.host.entry.Flags = variant & 0x07;
      try {
        run.Decode();
      } catch (const zip::EZipExtractorError&) {
        // Damaged data may end an entry with one of the engine's exceptions.
      }
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace decode_test
