// Inputs the fuzzers found crashing or hanging, kept in
// tests/fuzz_regressions/fuzz_<decoder>/ and replayed exactly the way the
// decoder fuzzer reads them. Each must end normally or with one of the
// engine's exceptions, inside its buffers (the sanitizers watch).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fuzz/decoder_input.h"
#include "tests/support/scratch_dir.h"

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
      fuzz_support::DecoderFuzzHost host;
      zip::TDecompressState state(host);
      fuzz_support::DecodeFuzzInput(method, reinterpret_cast<const uint8_t*>(input.data()), input.size(), host, state);
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace decode_test
