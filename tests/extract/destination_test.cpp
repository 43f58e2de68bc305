// Where entries land: the directory rules, RootDir, and the containment
// check that keeps every entry inside the destination.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "tests/extract/extract_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"
#include "zip/extract/destination.h"

namespace extract_test {
namespace {

using namespace testing_support;

struct DestinationCase {
  std::string destDir;
  bool recreateDirs;
  std::string rootDir;    // "" for none
  std::string directory;  // the entry's Directory
  std::string fileName;   // "" for a directory entry
  std::string expected;   // destination directory, or "outside"
};

TEST(Destination, DirectoryRulesAndContainment) {
  const DestinationCase cases[] = {
      {"C:\\App", true, "", "bin\\plug\\", "a.dll", "C:\\App\\bin\\plug\\"},
      {"C:\\App", true, "", "\\data\\", "a.db", "C:\\App\\data\\"},
      {"C:\\App", true, "", "D:\\x\\", "a", "C:\\App\\x\\"},
      {"C:\\d", true, "", "\\abs\\", "f", "C:\\d\\abs\\"},
      {"C:\\d", true, "", "E:\\x\\", "f", "C:\\d\\x\\"},
      {"C:\\d", true, "", "1:\\x\\", "f", "C:\\d\\1:\\x\\"},  // no drive: a folder named "1:"
      {"C:\\d", true, "", "..\\..\\x\\", "f", "outside"},
      {"C:\\d", true, "", "a\\..\\..\\", "f", "outside"},
      {"C:\\d", true, "", "a\\..\\b\\", "f", "C:\\d\\a\\..\\b\\"},
      {"C:\\d", true, "", "..\\dx\\", "f", "outside"},  // a sibling whose name starts with the destination's
      {"C:\\d", true, "", "", "..", "outside"},
      {"C:\\d", true, "", "..\\", "", "outside"},
      {"C:\\d", true, "", "a\\..\\", "", "C:\\d\\a\\..\\"},  // the destination itself
      {"C:\\d", false, "", "..\\..\\x\\", "f", "C:\\d\\"},     // directories are not kept
      {"C:\\d", true, "Top", "top\\bin\\", "f", "C:\\d\\bin\\"},
      {"C:\\d", true, "Top", "other\\", "f", "C:\\d\\other\\"},
      {"C:\\d", true, "top\\", "top\\", "f", "C:\\d\\"},
      {"", true, "", "sub\\", "f", "\\sub\\"},
      {"", true, "", "\\abs\\", "f", "outside"},
  };
  for (const DestinationCase& c : cases) {
    SCOPED_TRACE(c.destDir + " | " + c.rootDir + " | " + c.directory + c.fileName);
    zip::TZipExtractor zip;
    zip.SetDestDir(c.destDir);
    zip.RecreateDirs = c.recreateDirs;
    if (!c.rootDir.empty()) zip.SetRootDir(c.rootDir);
    zip::TZipHeaderInfo entry;
    entry.SetDirectory(c.directory);
    entry.SetFileName(c.fileName);
    zip::TDestinationRules rules{zip.DestDir(), zip.RecreateDirs, &zip.RelativePathList};
    zip::TEntryDestination destination = zip::DestinationDirectory(rules, entry);
    bool isDirectory = c.fileName.empty();
    bool inside = zip::InsideDestination(rules, destination, destination.directory + c.fileName, isDirectory);
    EXPECT_EQ(inside ? destination.directory : "outside", c.expected);
  }
}

// The same rules on disk: names no archiver should write.
TEST(Destination, HostileNamesStayInsideOrAreSkipped) {
  ScratchDir dir;
  WriteFile(dir / "h.zip", BuildArchive({
                               {.name = "../../x.txt", .content = "climbs"},
                               {.name = "/abs/y.txt", .content = "rooted"},
                               {.name = "E:\\x\\z.txt", .content = "drive"},
                               {.name = "ok/\xca\xfd\xbe\xdd.txt", .content = "gbk name"},  // 数据.txt
                           }));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  EventLog log(zip);
  std::filesystem::create_directories(dir / "deep/er");
  EXPECT_EQ(Extract(zip, dir / "h.zip", dir / "deep/er/dest"), 3);
  EXPECT_EQ(ReadFile(dir / "deep/er/dest/abs/y.txt"), "rooted");
  EXPECT_EQ(ReadFile(dir / "deep/er/dest/x/z.txt"), "drive");
  EXPECT_EQ(ReadFile(dir / "deep/er/dest/ok/数据.txt"), "gbk name");
  EXPECT_FALSE(std::filesystem::exists(dir / "deep/x.txt"));
  EXPECT_EQ(log.Only("skip"), (std::vector<std::string>{"skip srCreateError ..\\..\\x.txt 0"}));
  EXPECT_EQ(log.Only("info"), (std::vector<std::string>{"info 4 25"}));
}

// OnStartUnZip may give an entry another name; the name it gives must
// still lead inside the destination, or the entry is skipped as one whose
// own name leads outside, and nothing is written for it.
TEST(Destination, ANameFromOnStartUnZipIsCheckedAgain) {
  struct Case {
    std::string renamedTo;  // relative to the destination, "\" separators; "" keeps the name
    bool extracted;
    std::string lands;  // relative to the scratch folder
  } cases[] = {
      {"", true, "dest/a.txt"},
      {"sub\\..\\b.txt", true, "dest/b.txt"},
      {"..\\escaped.txt", false, "escaped.txt"},
      {"..\\dest-sibling\\c.txt", false, "dest-sibling/c.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.renamedTo);
    ScratchDir dir;
    WriteFile(dir / "r.zip", BuildArchive({{.name = "a.txt", .content = "entry a"}}));
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    EventLog log(zip);
    auto logStart = zip.OnStartUnZip;
    zip.OnStartUnZip = [&](zip::TZipExtractor* sender, int32_t i, std::string& fname, bool& skip) {
      logStart(sender, i, fname, skip);
      if (!c.renamedTo.empty()) fname = platform::ExtractFilePath(fname) + c.renamedTo;
    };
    zip::TEntryFailure failure = zip::efNone;
    auto logSkip = zip.OnSkippingFile;
    zip.OnSkippingFile = [&](zip::TZipExtractor* sender, zip::TSkipReason reason, const std::string& name,
                             int32_t i, bool& retry) {
      failure = sender->EntryFailure;
      logSkip(sender, reason, name, i, retry);
    };
    EXPECT_EQ(Extract(zip, dir / "r.zip", dir / "dest"), c.extracted ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(dir / c.lands), c.extracted);
    if (c.extracted) {
      EXPECT_EQ(ReadFile(dir / c.lands), "entry a");
      EXPECT_TRUE(log.Only("skip").empty());
    } else {
      EXPECT_EQ(log.Only("skip"), std::vector<std::string>{"skip srCreateError a.txt 0"});
      EXPECT_EQ(failure, zip::efOutsideDestination);
    }
  }
}

}  // namespace
}  // namespace extract_test
