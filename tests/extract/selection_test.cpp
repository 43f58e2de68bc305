// Which entries a run extracts: DoAll, FilesList patterns, SelectEntry,
// RecreateDirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/text.h"
#include "tests/extract/extract_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"

namespace extract_test {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Names as the file system tells them apart: Windows ignores letter case,
// so there "sub/b.log" lands in the folder "Sub" made before it.
std::string AsFileSystemSees(const std::string& name) {
#ifdef _WIN32
  return platform::AnsiLowerCase(name);
#else
  return name;
#endif
}

// Folding case can merge two names into one, so the returned set may be smaller than the input.
std::set<std::string> AsFileSystemSees(const std::set<std::string>& names) {
  std::set<std::string> seen;
  for (const std::string& name : names) seen.insert(AsFileSystemSees(name));
  return seen;
}

// Collects only regular files, as paths relative to root with forward slashes, so that directory
// entries never appear. A root that was never created gives an empty set, which covers runs that
// extract nothing.
std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& item : fs::recursive_directory_iterator(root))
    if (item.is_regular_file()) files.insert(AsFileSystemSees(fs::relative(item.path(), root).generic_string()));
  return files;
}

// Entry 0 is the directory entry, and the file contents are 1, 2, 3 and 4 bytes long, so the byte
// total in an "info" line shows which entries were chosen: A.TXT, top.txt and c.TXT give 1+3+4 =
// 8.
std::string SelectionArchive(const ScratchDir& dir) {
  WriteFile(dir / "s.zip", BuildArchive({
                               {.name = "Sub/"},
                               {.name = "Sub/A.TXT", .content = "a"},
                               {.name = "sub/b.log", .content = "bb"},
                               {.name = "top.txt", .content = "ccc"},
                               {.name = "other/c.TXT", .content = "dddd"},
                           }));
  return dir / "s.zip";
}

// Each "info N S" gives the count and total bytes of the chosen entries. "*" also takes the
// directory entry Sub/, so it counts 5 entries and 1+2+3+4 = 10 bytes but yields only 4 files. The
// forward-slash pattern matches nothing, and an empty list extracts nothing.
TEST(Selection, PatternsMatchDirectoryAndNameWithBackslashesIgnoringCase) {
  struct Case {
    std::vector<std::string> patterns;
    std::set<std::string> extracted;
    std::string info;
  };
  const Case cases[] = {
      {{"sub\\*.txt"}, {"Sub/A.TXT"}, "info 1 1"},
      {{"sub/*.txt"}, {}, "info 0 0"},
      {{"*.txt"}, {"Sub/A.TXT", "top.txt", "other/c.TXT"}, "info 3 8"},
      {{"top.txt", "*.log", "*"}, {"Sub/A.TXT", "sub/b.log", "top.txt", "other/c.TXT"}, "info 5 10"},
      {{"<st>*\\?.*"}, {"Sub/A.TXT", "sub/b.log"}, "info 2 3"},
      {{}, {}, "info 0 0"},
  };
  // Each case gets a fresh directory and extractor, so no setting or file carries over between
  // cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.patterns));
    ScratchDir dir;
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    // With DoAll off, only the patterns in FilesList decide which entries are taken.
    zip.DoAll = false;
    for (const std::string& pattern : c.patterns) zip.FilesList.Add(pattern);
    EventLog log(zip);
    Extract(zip, SelectionArchive(dir), dir / "out");
    EXPECT_EQ(FilesUnder(dir / "out"), AsFileSystemSees(c.extracted));
    EXPECT_EQ(log.Only("info"), std::vector<std::string>{c.info});
    // The list is empty after every run, so the patterns must be added again before the next one.
    EXPECT_EQ(zip.FilesList.Count(), 0);  // emptied by every run
  }
}

// SelectEntry is asked about each entry whatever DoAll and the patterns say. Taking indices 0, 1
// and 3 gives 3 entries and 0+1+3 = 4 bytes. Without RecreateDirs the directory entry is not
// counted, which gives "info 2 4", and A.TXT lands at the top level.
TEST(Selection, SelectEntryAloneDecidesWhichEntriesGo) {
  struct Case {
    bool doAll;
    std::vector<std::string> patterns;  // ignored while SelectEntry is set
    bool recreateDirs;
    std::set<std::string> extracted;
    std::string info;
  };
  const Case cases[] = {
      {true, {}, true, {"Sub/A.TXT", "top.txt"}, "info 3 4"},
      {false, {"*.log"}, true, {"Sub/A.TXT", "top.txt"}, "info 3 4"},
      {false, {}, false, {"A.TXT", "top.txt"}, "info 2 4"},  // the directory entry still needs RecreateDirs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.patterns));
    ScratchDir dir;
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    zip.DoAll = c.doAll;
    zip.RecreateDirs = c.recreateDirs;
    for (const std::string& pattern : c.patterns) zip.FilesList.Add(pattern);
    std::vector<int32_t> asked;
    zip.SelectEntry = [&](int32_t index, const zip::TZipHeaderInfo& entry) {
      asked.push_back(index);
      // The index refers to the sorted entry list: the entry passed in is the very object stored
      // at that index.
      EXPECT_EQ(&entry, zip.SortedEntries()->Entry(index));
      return index == 0 || index == 1 || index == 3;  // Sub/, Sub/A.TXT, top.txt
    };
    EventLog log(zip);
    Extract(zip, SelectionArchive(dir), dir / "out");
    EXPECT_EQ(FilesUnder(dir / "out"), AsFileSystemSees(c.extracted));
    EXPECT_EQ(log.Only("info"), std::vector<std::string>{c.info});
    // Every entry is asked about exactly once, in index order.
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  }
}

// Without RecreateDirs both x.txt entries target out/x.txt. With OverwriteMode Never the second is
// skipped with reason srNoOverwrite and index 2, so the run returns 1 and the first content stays.
// "info 2 11" counts only the two files, 5+6 bytes, and leaves out the directory entry.
TEST(Selection, WithoutRecreateDirsEveryFileLandsInTheDestination) {
  ScratchDir dir;
  WriteFile(dir / "f.zip", BuildArchive({
                               {.name = "a/"},
                               {.name = "a/x.txt", .content = "first"},
                               {.name = "b/x.txt", .content = "second"},
                           }));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  zip.RecreateDirs = false;
  zip.OverwriteMode = zip::Never;
  EventLog log(zip);
  EXPECT_EQ(Extract(zip, dir / "f.zip", dir / "out"), 1);
  EXPECT_EQ(FilesUnder(dir / "out"), (std::set<std::string>{"x.txt"}));
  EXPECT_EQ(ReadFile(dir / "out/x.txt"), "first");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"info 2 11", "start 1 x.txt", "end 1 x.txt", "start 2 x.txt",
                                                   "skip srNoOverwrite x.txt 2", "complete 1"}));
}

// The count of 3 covers both directory entries and the one file. "e/" has no files under it and
// still becomes an empty directory.
TEST(Selection, DirectoryEntriesAreCreatedAndCounted) {
  ScratchDir dir;
  WriteFile(dir / "d.zip", BuildArchive({{.name = "sub/"}, {.name = "sub/a.txt", .content = "a"}, {.name = "e/"}}));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  EXPECT_EQ(Extract(zip, dir / "d.zip", dir / "out"), 3);
  EXPECT_TRUE(fs::is_directory(dir / "out/e"));
  EXPECT_EQ(ReadFile(dir / "out/sub/a.txt"), "a");
}

// An empty archive still reports info and completion, both with zero, and sends no start or end
// events.
TEST(Selection, AnArchiveWithoutEntries) {
  ScratchDir dir;
  WriteFile(dir / "empty.zip", BuildArchive({}));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  EventLog log(zip);
  EXPECT_EQ(Extract(zip, dir / "empty.zip", dir / "out"), 0);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"info 0 0", "complete 0"}));
}

}  // namespace
}  // namespace extract_test
