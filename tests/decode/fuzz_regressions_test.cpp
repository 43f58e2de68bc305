// Inputs the fuzzers found crashing or hanging, kept in
// tests/fuzz_regressions/fuzz_<decoder>/ and replayed exactly the way the
// decoder fuzzer reads them, with each inflater. Each must end normally or
// with one of the engine's exceptions, inside its buffers (the sanitizers
// watch). Those of the inflater fuzzer (fuzz_inflaters/, with hand-made
// ones where the two may differ) must find zlib and ISA-L agreeing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "fuzz/decoder_input.h"
#include "fuzz/inflater_pair.h"
#include "tests/support/inflaters.h"
#include "tests/support/scratch_dir.h"

namespace decode_test {
namespace {

namespace fs = std::filesystem;

// The kept inputs of one fuzzer; none when it has kept nothing.
std::vector<fs::path> KeptInputs(const std::string& folder) {
  fs::path dir = fs::path(TESTS_DIR) / "fuzz_regressions" / folder;
  std::vector<fs::path> inputs;
  if (fs::is_directory(dir))
    for (const auto& file : fs::directory_iterator(dir)) inputs.push_back(file.path());
  return inputs;
}

class FuzzRegressions : public testing_support::WithEachInflater {};
INSTANTIATE_FOR_EACH_INFLATER(FuzzRegressions);

TEST_P(FuzzRegressions, EveryKeptInputEndsCleanly) {
  const std::map<std::string, uint16_t> kMethods = {
      {"fuzz_stored", 0}, {"fuzz_inflate", 8}, {"fuzz_unshrink", 1}, {"fuzz_unreduce", 2}, {"fuzz_explode", 6}};
  int replayed = 0;
  for (const auto& [folder, method] : kMethods) {
    for (const fs::path& file : KeptInputs(folder)) {
      SCOPED_TRACE(file.string());
      std::string input = testing_support::ReadFile(file.string());
      fuzz_support::DecoderFuzzHost host;
      zip::TDecompressState state(host);
      state.Inflater = Inflater();
      fuzz_support::DecodeFuzzInput(method, reinterpret_cast<const uint8_t*>(input.data()), input.size(), host, state);
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

TEST(FuzzRegressions, TheInflatersAgreeOnEveryKeptInput) {
#ifdef ZIP_HAVE_ISAL
  for (const fs::path& file : KeptInputs("fuzz_inflaters")) {
    SCOPED_TRACE(file.string());
    std::string input = testing_support::ReadFile(file.string());
    auto disagreement = fuzz_support::InflatersDisagree(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    EXPECT_FALSE(disagreement) << disagreement.value_or("");
  }
#else
  GTEST_SKIP() << "this build has no ISA-L (libisal-dev)";
#endif
}

}  // namespace
}  // namespace decode_test
