// The events of a run over an archive with an encrypted entry, made by zip.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/extract/extract_support.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace extract_test {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// No password and no handler, as in the update client: the encrypted entry
// is skipped without a file, the others are extracted.
TEST(Events, EncryptedEntriesAreSkippedWithoutAFile) {
  ScratchDir dir;
  RunOrFail("mkdir in && printf secret > in/s.txt && printf plain > in/p.txt && cd in && zip -q -P pw ../e.zip s.txt && "
            "zip -q ../e.zip p.txt",
            dir.Path());
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  EventLog log(zip);
  EXPECT_EQ(Extract(zip, dir / "e.zip", dir / "out"), 1);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"info 2 11", "start 0 s.txt", "skip srBadPassword s.txt 0",
                                                   "start 1 p.txt", "end 1 p.txt", "complete 1"}));
  EXPECT_FALSE(fs::exists(dir / "out/s.txt"));
  EXPECT_EQ(ReadFile(dir / "out/p.txt"), "plain");
}

}  // namespace
}  // namespace extract_test
