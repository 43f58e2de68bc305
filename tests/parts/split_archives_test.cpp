// Split archives made by Info-ZIP zip -s: parts named base.z01, base.z02,
// ..., the last one base.zip.
#include <gtest/gtest.h>

#include <set>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "zip/errors.h"
#include "zip/zip_extractor.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_archives.h"

using namespace testing_support;

namespace {

// Every entry's local header, reached on the part the directory names,
// carries the entry's name. Returns the number of parts visited.
size_t ExpectLocalHeadersOnTheirParts(zip::TZipExtractor& extractor) {
  std::set<int32_t> partsSeen;
  zip::TSortedZip& entries = *extractor.Entries();
  for (int32_t i = 0; i < entries.Count(); ++i) {
    const zip::TZipHeaderInfo& entry = *entries.Entry(i);
    if (extractor.ArchiveFile() == nullptr || static_cast<int32_t>(entry.DiskStart()) != extractor.CurrentPart)
      extractor.SwitchToPart(static_cast<int32_t>(entry.DiskStart()) + 1);
    partsSeen.insert(extractor.CurrentPart);
    extractor.ArchiveFile()->SetPosition(entry.LocalOffset());
    zip::TZipHeaderInfo local;
    EXPECT_TRUE(local.ReadLocal(*extractor.ArchiveFile())) << entry.FileName();
    EXPECT_EQ(local.Directory() + local.FileName(), entry.Directory() + entry.FileName());
  }
  return partsSeen.size();
}

TEST(SplitArchives, FixtureReadsThroughItsThreePartsWithoutAHandler) {
  REQUIRE_FIXTURES(fixtures);
  zip::TZipExtractor extractor;
  LoadArchive(extractor, fixtures + "/split/split_zip_created_by_zip.zip");
  EXPECT_EQ(extractor.VolumeMode, zip::vmSplitParts);
  EXPECT_EQ(extractor.PartCount, 3);
  EXPECT_EQ(extractor.CurrentPart, 2);
  EXPECT_EQ(extractor.EntryCount(), 272);
  EXPECT_EQ(ExpectLocalHeadersOnTheirParts(extractor), 3u);
}

// The central directory begins on the first part and runs on into the
// last: the reader opens part 1 (not the last part) and follows the
// directory across the part boundary.
TEST(SplitArchives, CentralDirectoryAcrossParts) {
  ScratchDir dir;
  RunOrFail("mkdir in && cd in && for i in $(seq 1 300); do echo $i > "
            "long_name_that_makes_the_central_directory_large_$i.txt; done && zip -q -s 64k ../set.zip *.txt",
            dir.Path());
  ASSERT_TRUE(platform::FileExists(dir.Internal() + "\\set.z01"));
  ASSERT_FALSE(platform::FileExists(dir.Internal() + "\\set.z02"));
  zip::TZipExtractor extractor;
  LoadArchive(extractor, dir / "set.zip");
  ASSERT_EQ(extractor.EndRecord().CentralStartDisk(), 0u);
  ASSERT_EQ(extractor.EndRecord().ThisDisk(), 1u);
  EXPECT_EQ(extractor.EntryCount(), 300);
  EXPECT_EQ(extractor.CurrentPart, 1);
  EXPECT_EQ(ExpectLocalHeadersOnTheirParts(extractor), 1u);  // all data fits on the first part
}

// The parts that hold the comments may be gone when they are asked for: a
// split archive's comments are read with its directory, here one that runs
// from the first part into the last.
TEST(SplitArchives, CommentsAreReadWithTheDirectory) {
  ScratchDir dir;
  RunOrFail("mkdir in && cd in && for i in $(seq 1 300); do echo $i > "
            "long_name_that_makes_the_central_directory_large_$i.txt; done && "
            "(for i in $(seq 1 300); do echo \"comment $i\"; done; echo 'the archive note') | "
            "zip -q -s 64k -c -z ../set.zip *.txt && cd .. && zip -q -s 0 set.zip --out whole.zip",
            dir.Path());
  // What Python reads from the same archive in one piece: the archive
  // comment, then name and comment of each entry in archive order.
  std::string expected = RunPythonOrFail(
      "import zipfile\n"
      "z = zipfile.ZipFile('whole.zip')\n"
      "print(z.comment.decode())\n"
      "for i in z.infolist(): print(i.filename, i.comment.decode())\n",
      dir.Path());
  zip::TZipExtractor extractor;
  LoadArchive(extractor, dir / "set.zip");
  ASSERT_LT(extractor.EndRecord().CentralStartDisk(), extractor.EndRecord().ThisDisk());
  RunOrFail("rm set.*", dir.Path());
  std::string read = extractor.LoadArchiveComment() + "\n";
  for (int32_t i = 0; i < extractor.EntryCount(); ++i)
    read += extractor.Entries()->Entry(i)->FileName() + " " + extractor.LoadEntryComment(i) + "\n";
  EXPECT_EQ(read, expected);
}

TEST(SplitArchives, SwitchToPartNamesThePartItOpened) {
  ScratchDir dir;
  RunOrFail("mkdir in && head -c 230000 /dev/urandom > in/big.bin && cd in && zip -q -s 64k ../set.zip big.bin",
            dir.Path());
  zip::TZipExtractor extractor;
  LoadArchive(extractor, dir / "set.zip");
  ASSERT_EQ(extractor.PartCount, 4);
  zip::TSortedZip* directory = extractor.Entries();

  extractor.SwitchToPart(3);
  EXPECT_EQ(extractor.ZipName(), dir.Internal() + "\\set.z03");
  EXPECT_EQ(extractor.CurrentPart, 2);
  EXPECT_EQ(extractor.PartBaseName(), dir.Internal() + "\\set");
  // The directory stays current for the part that is open.
  extractor.OpenArchive();
  EXPECT_EQ(extractor.Entries(), directory);

  extractor.SwitchToPart(4);  // asked for outside a directory read: still the last part
  EXPECT_EQ(extractor.ZipName(), dir.Internal() + "\\set.zip");
}

}  // namespace
