// Archives in several parts: entries run on from one part into the next,
// and the run visits the entries in directory order whatever SortMode says.
#include <gtest/gtest.h>

#include "platform/paths.h"
#include "tests/extract/extract_support.h"
#include "tests/support/zip_builder.h"
#include "zip/errors.h"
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

// One stored entry whose data start on disk diskStart (0-based) of a split
// archive; the directory is on the last part, the file written here, which
// is disk 1. Parts other than the last are named by the handler
// NamePartsByNumber installs.
std::string EntryOnDisk(uint32_t diskStart, const std::string& content) {
  std::string central = CentralHeader({.crc = Crc32(content),
                                       .compressed = static_cast<uint32_t>(content.size()),
                                       .uncompressed = static_cast<uint32_t>(content.size()),
                                       .disk = 0xFFFF,
                                       .name = "a.txt",
                                       .extra = Zip64Block({}, diskStart)});
  return central + Bytes()
                       .U32(0x06054B50)
                       .U16(1)
                       .U16(1)
                       .U16(1)
                       .U16(1)
                       .U32(static_cast<uint32_t>(central.size()))
                       .U32(0)
                       .U16(0)
                       .Str();
}

void NamePartsByNumber(zip::TZipExtractor& zip, const std::string& osDir) {
  zip.OnFileNameForSplitPart = [osDir](zip::TZipExtractor*, std::string& name, int32_t n, zip::TSplitPartType) {
    name = platform::FromOsPath(osDir + "/part" + std::to_string(n));
  };
}

// Part numbers run up to the largest 32-bit signed number: an entry that
// starts or runs on beyond that is damage, never a number that wraps.
TEST(Parts, NoPartBeyondTheRangeOfPartNumbersIsAskedFor) {
  const std::string content = "eleven byte";
  struct Case {
    const char* what;
    uint32_t diskStart;
  };
  for (const Case& c : {Case{"starts on the disk after the last numbered part", 0x7FFFFFFF},
                        Case{"starts on disk all ones", 0xFFFFFFFF},
                        // Parts 0x7FFFFFFE and 0x7FFFFFFF hold only the first 8 bytes.
                        Case{"runs on past the last numbered part", 0x7FFFFFFD}}) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFile(dir / "e.zip", EntryOnDisk(c.diskStart, content));
    WriteFile(dir / "part2147483646", LocalHeader({.crc = Crc32(content),
                                                   .compressed = static_cast<uint32_t>(content.size()),
                                                   .uncompressed = static_cast<uint32_t>(content.size()),
                                                   .name = "a.txt"}) +
                                          content.substr(0, 4));
    WriteFile(dir / "part2147483647", content.substr(4, 4));
    zip::TZipExtractor extractor;
    ConfigureLikeTheUpdater(extractor);
    NamePartsByNumber(extractor, dir.Path());
    try {
      Extract(extractor, dir / "e.zip", dir / "out");
      ADD_FAILURE() << "no exception";
    } catch (const zip::EBadZipFile& error) {
      EXPECT_STREQ(error.what(), "Not a valid zip file!");
    }
  }
}

}  // namespace
}  // namespace extract_test
