// Shrink, Reduce and Implode entries made by the test encoders: the engine
// extracts them, and where Info-ZIP unzip decodes the method (Shrink,
// Implode) it agrees with the encoder. Damaged Shrink data fail the entry
// and the run goes on.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/extract/extract_support.h"
#include "tests/support/legacy_encoders.h"
#include "tests/support/run_command.h"
#include "tests/support/sample_data.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"

namespace extract_test {
namespace {

using namespace testing_support;

struct LegacyEntry {
  std::string name;
  uint16_t method;
  uint16_t flags;
  std::string data;
  bool unzipDecodes;
};

std::vector<LegacyEntry> LegacyEntries(const std::string& plain) {
  std::vector<LegacyEntry> entries = {
      {"shrunk.txt", 1, 0, Shrink(plain), true},
      // Early partial clears (before the table is full), which PKZIP never
      // sends, are read differently by Info-ZIP: engine only.
      {"shrunk-cleared.txt", 1, 0, Shrink(plain, {.clearAt = 700}), false},
  };
  for (int factor = 1; factor <= 4; ++factor)
    entries.push_back({"reduced" + std::to_string(factor) + ".txt", static_cast<uint16_t>(factor + 1), 0,
                       Reduce(plain, {.factor = factor}), false});
  for (bool literalTree : {true, false})
    for (bool bigWindow : {true, false}) {
      ImplodeOptions options{.literalTree = literalTree, .bigWindow = bigWindow};
      entries.push_back({std::string("imploded") + (literalTree ? "-3trees" : "-2trees") + (bigWindow ? "-8k" : "-4k") +
                             ".txt",
                         6, ImplodeFlags(options), Implode(plain, options), true});
    }
  return entries;
}

TEST(LegacyPeers, EngineAndUnzipAgreeWithTheEncoders) {
  const std::string plain = SampleText(150000, 21) + std::string(2000, '\x90') + SampleNoise(40000, 5);
  std::vector<LegacyEntry> legacy = LegacyEntries(plain);
  std::vector<ArchiveEntry> entries;
  for (const LegacyEntry& e : legacy)
    entries.push_back({.name = e.name, .content = plain, .method = e.method, .flags = e.flags, .data = e.data});
  ScratchDir dir;
  WriteFile(dir / "legacy.zip", BuildArchive(entries));

  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  EXPECT_EQ(Extract(zip, dir / "legacy.zip", dir / "out"), static_cast<int32_t>(legacy.size()));
  for (const LegacyEntry& e : legacy) {
    SCOPED_TRACE(e.name);
    EXPECT_TRUE(ReadFile(dir / ("out/" + e.name)) == plain);
    if (!e.unzipDecodes) continue;
    CommandResult unzip = RunCommand("unzip -p legacy.zip " + ShellQuote(e.name), dir.Path());
    EXPECT_EQ(unzip.exitCode, 0);
    EXPECT_TRUE(unzip.output == plain) << "unzip gave " << unzip.output.size() << " bytes";
  }
}

TEST(LegacyPeers, DamagedShrinkDataFailTheEntryAndTheRunGoesOn) {
  BitWriter loop;  // free code 300 twice: a chain that leads back to itself
  loop.Put(300, 9);
  loop.Put(300, 9);
  ScratchDir dir;
  WriteFile(dir / "a.zip", BuildArchive({{.name = "bad.txt", .content = "whatever", .method = 1, .data = loop.Finish()},
                                          {.name = "good.txt", .content = "fine", .method = 1, .data = Shrink("fine")}}));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  EventLog log(zip);
  EXPECT_EQ(Extract(zip, dir / "a.zip", dir / "out"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "out/bad.txt"));
  EXPECT_EQ(ReadFile(dir / "out/good.txt"), "fine");
  EXPECT_EQ(log.Only("end"), std::vector<std::string>{"end 1 good.txt"});
}

}  // namespace
}  // namespace extract_test
