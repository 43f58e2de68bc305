// Archives made by the real archivers extract as Info-ZIP unzip extracts
// them: same files, bytes, times and permission bits (read-only included).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/extract/extract_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/inflaters.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"

namespace extract_test {
namespace {

using namespace testing_support;

// An archiver invocation that builds a.zip from the sample tree.
struct Producer {
  std::string name;
  std::string command;  // run inside the tree; writes ../a.zip
};

std::vector<Producer> Producers() {
  std::vector<Producer> producers;
  // Levels 0 through 9 cover stored entries (level 0) and every deflate level.
  for (int level = 0; level <= 9; ++level)
    producers.push_back({"zip -" + std::to_string(level), "zip -q -r -" + std::to_string(level) + " ../a.zip ."});
  // Written to a pipe, zip cannot seek back: sizes and CRCs follow the data
  // in data descriptors.
  producers.push_back({"zip to a pipe", "zip -q -r - . | cat > ../a.zip"});
  // -fz forces Zip64 records even for small files.
  producers.push_back({"zip -fz (Zip64)", "zip -q -r -fz ../a.zip ."});
  producers.push_back({"7zz", "7zz a -tzip -bso0 -bsp0 ../a.zip ."});
  // -mx=0 makes 7zz store the entries without compression.
  producers.push_back({"7zz stored", "7zz a -tzip -mx=0 -bso0 -bsp0 ../a.zip ."});
  producers.push_back({"bsdtar", "bsdtar --format zip -cf ../a.zip ."});
  for (const char* method : {"ZIP_DEFLATED", "ZIP_STORED"}) {
    // The Python script walks the tree and writes every directory and file by its relative path.
    // ShellQuote keeps the multi-line script a single argument to -c.
    producers.push_back({std::string("python ") + method,
                         "/usr/bin/python3 -c " + ShellQuote(std::string("import os, zipfile\n"
                                                                         "with zipfile.ZipFile('../a.zip', 'w', zipfile.") +
                                                             method +
                                                             ") as z:\n"
                                                             "    for d, dirs, files in os.walk('.'):\n"
                                                             "        for n in dirs + files:\n"
                                                             "            z.write(os.path.join(d, n))\n")});
  }
  return producers;
}

// The fixture runs each test once per inflater, and Inflater() returns the one for the current
// instance.
class ExtractFromPeers : public WithEachInflater {};
INSTANTIATE_FOR_EACH_INFLATER(ExtractFromPeers);

TEST_P(ExtractFromPeers, EveryArchiverExtractsAsUnzipDoes) {
  for (const Producer& producer : Producers()) {
    SCOPED_TRACE(producer.name);
    ScratchDir dir;
    MakeSampleTree(dir / "tree");
    RunOrFail(producer.command, dir / "tree");
    // Info-ZIP's output in ref is the reference tree. unzip -Z1 prints one name per line, so wc -l
    // gives the entry count that Extract must return.
    RunOrFail("unzip -q a.zip -d ref", dir.Path());
    int entries = std::stoi(RunOrFail("unzip -Z1 a.zip | wc -l", dir.Path()));

    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    zip.Inflater = Inflater();
    EXPECT_EQ(Extract(zip, dir / "a.zip", dir / "out"), entries);
    ExpectSameTree(dir / "ref", dir / "out");
  }
}

// Permission bits come only from entries made on Unix, and never from a
// symbolic link (extracted as a file holding its target).
TEST(ExtractAttributes, UnixBitsOnlyFromUnixFilesAndDirectories) {
  struct Case {
    std::string name;
    uint16_t madeBy;
    uint32_t external;
    unsigned permissions;
  };
  // umask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // This is the mode a file gets without Unix bits: with umask 022, 0666 becomes 0644.
  const unsigned plain = 0666 & ~mask;
  // The high byte of madeBy is 3 for Unix and 0 for MS-DOS. The Unix mode sits in the top 16 bits
  // of external, and the DOS attributes sit in the low byte, where 0x01 marks read-only. The
  // setuid bit is dropped, a link type (0120000) gets the plain mode, and DOS read-only removes
  // every write bit: with umask 022 that gives 0444.
  const Case cases[] = {
      {"unix.sh", 0x031E, (0100750u << 16) | 0x20, 0750},
      {"setuid", 0x031E, (0104755u << 16) | 0x20, 0755},
      {"link", 0x031E, (0120777u << 16) | 0x20, plain},
      {"dos", 0x0014, (0100777u << 16) | 0x20, plain},
      {"dos-readonly", 0x0014, 0x21, plain & ~0222u},
  };
  ScratchDir dir;
  std::vector<ArchiveEntry> entries;
  for (const Case& c : cases) entries.push_back({.name = c.name, .content = "x", .madeBy = c.madeBy, .external = c.external});
  WriteFile(dir / "a.zip", BuildArchive(entries));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  ASSERT_EQ(Extract(zip, dir / "a.zip", dir / "out"), 5);
  std::map<std::string, TreeItem> tree = ReadTree(dir / "out");
  // operator[] adds an empty item for a missing name, so an absent file fails the comparison
  // instead of crashing.
  for (const Case& c : cases) EXPECT_EQ(tree[c.name].permissions, c.permissions) << c.name;
}

}  // namespace
}  // namespace extract_test
