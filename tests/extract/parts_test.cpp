// Archives in several parts: entries run on from one part into the next,
// and the run visits the entries in directory order whatever SortMode says.
#include <gtest/gtest.h>

#include "tests/extract/extract_support.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace extract_test {
namespace {

using namespace testing_support;

TEST(Parts, ASplitArchiveExtractsAsItsJoinedFormDoes) {
  ScratchDir dir;
  MakeSampleTree(dir / "tree");
  // Parts of 64 KB: most entries start in one part and end in another.
  RunOrFail("zip -q -r -s 64k ../split.zip .", dir / "tree");
  ASSERT_NE(RunOrFail("ls", dir.Path()).find("split.z01"), std::string::npos);
  RunOrFail("zip -q -s 0 split.zip --out joined.zip && unzip -q joined.zip -d ref", dir.Path());

  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  zip.SortMode = zip::ByName;
  std::vector<int32_t> order;
  zip.OnEndUnZip = [&](zip::TZipExtractor*, int32_t index, const std::string&) { order.push_back(index); };
  int entries = std::stoi(RunOrFail("unzip -Z1 joined.zip | wc -l", dir.Path()));
  EXPECT_EQ(Extract(zip, dir / "split.zip", dir / "out"), entries);
  ExpectSameTree(dir / "ref", dir / "out");
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));  // directory order for the run
  EXPECT_EQ(zip.SortMode, zip::ByName);                      // and the caller's order afterwards
}

}  // namespace
}  // namespace extract_test
