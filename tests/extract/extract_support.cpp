#include "tests/extract/extract_support.h"

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "platform/paths.h"
#include "tests/support/sample_data.h"

namespace extract_test {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

void ConfigureLikeTheUpdater(zip::TZipExtractor& zip) {
  zip.RecreateDirs = true;
  zip.OverwriteMode = zip::Always;
  zip.DoAll = true;
  zip.ReplaceReadOnly = true;
  zip.DoProcessMessages = false;
}

int32_t Extract(zip::TZipExtractor& zip, const std::string& osArchive, const std::string& osDest) {
  zip.SetZipName(platform::FromOsPath(osArchive));
  zip.SetDestDir(platform::FromOsPath(osDest));
  return zip.UnZip();
}

const char* SkipReasonName(zip::TSkipReason reason) {
  switch (reason) {
    case zip::srBadPassword:
      return "srBadPassword";
    case zip::srNoOverwrite:
      return "srNoOverwrite";
    case zip::srCreateError:
      return "srCreateError";
    default:
      return "other";
  }
}

EventLog::EventLog(zip::TZipExtractor& zip, bool withProgress) : zip_(zip) {
  using std::to_string;
  zip.OnStartUnZipInfo = [this](zip::TZipExtractor*, int32_t files, int64_t bytes, bool&) {
    lines_.push_back("info " + to_string(files) + " " + to_string(bytes));
  };
  zip.OnStartUnZip = [this](zip::TZipExtractor*, int32_t i, std::string& fname, bool&) {
    lines_.push_back("start " + to_string(i) + " " + Relative(fname));
  };
  zip.OnPromptForOverwrite = [this](zip::TZipExtractor*, bool&, int32_t i, std::string& fname) {
    lines_.push_back("prompt " + to_string(i) + " " + Relative(fname));
  };
  zip.OnSkippingFile = [this](zip::TZipExtractor*, zip::TSkipReason reason, const std::string& fname, int32_t i,
                              bool&) {
    lines_.push_back(std::string("skip ") + SkipReasonName(reason) + " " + Relative(fname) + " " + to_string(i));
  };
  zip.OnEndUnZip = [this](zip::TZipExtractor*, int32_t i, const std::string& fname) {
    lines_.push_back("end " + to_string(i) + " " + Relative(fname));
  };
  zip.OnBadCRC = [this](zip::TZipExtractor*, int32_t calc, int32_t stored, int32_t i) {
    char text[64];
    std::snprintf(text, sizeof text, "badcrc %08x %08x %d", static_cast<unsigned>(calc), static_cast<unsigned>(stored),
                  i);
    lines_.push_back(text);
  };
  zip.OnUnZipComplete = [this](zip::TZipExtractor*, int32_t count) { lines_.push_back("complete " + to_string(count)); };
  if (withProgress) {
    zip.OnFilePercentDone = [this](zip::TZipExtractor*, int32_t p) { lines_.push_back("file% " + to_string(p)); };
    zip.OnTotalPercentDone = [this](zip::TZipExtractor*, int32_t p) { lines_.push_back("total% " + to_string(p)); };
  }
}

std::vector<std::string> EventLog::Only(const std::string& kind) const {
  std::vector<std::string> lines;
  for (const std::string& line : lines_)
    if (line.starts_with(kind + " ")) lines.push_back(line);
  return lines;
}

std::string EventLog::Relative(const std::string& fname) const {
  std::string prefix = zip_.DestDir() + "\\";
  return fname.starts_with(prefix) ? fname.substr(prefix.size()) : fname;
}

namespace {

void SetTime(const std::string& path, time_t time) {
  struct utimbuf times {
    time, time
  };
  ::utime(path.c_str(), &times);
}

}  // namespace

void MakeSampleTree(const std::string& root) {
  using testing_support::SampleNoise;
  using testing_support::SampleText;
  const time_t kTime = 1700000000;  // an even second
  fs::create_directories(root + "/sub/deeper");
  fs::create_directories(root + "/sub/empty");
  WriteFile(root + "/a.txt", SampleText(150000, 1));
  WriteFile(root + "/sub/b.bin", SampleNoise(70000, 2));
  WriteFile(root + "/sub/deeper/c.txt", SampleText(32768, 3));
  WriteFile(root + "/empty.txt", "");
  WriteFile(root + "/readonly.txt", SampleText(5000, 4));
  WriteFile(root + "/old.txt", "from another century\n");
  WriteFile(root + "/run.sh", "#!/bin/sh\necho hello\n");
  ::chmod((root + "/run.sh").c_str(), 0755);
  for (const auto& item : fs::recursive_directory_iterator(root)) SetTime(item.path(), kTime);
  SetTime(root + "/old.txt", 946684798);  // 1999-12-31 23:59:58 UTC
  ::chmod((root + "/readonly.txt").c_str(), 0444);
}

std::map<std::string, TreeItem> ReadTree(const std::string& root) {
  std::map<std::string, TreeItem> tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    ::lstat(item.path().c_str(), &info);
    TreeItem entry;
    entry.directory = S_ISDIR(info.st_mode);
    if (!entry.directory) {
      entry.content = ReadFile(item.path());
      entry.mtime = info.st_mtim.tv_sec;
      entry.permissions = info.st_mode & 0777;
    }
    tree[fs::relative(item.path(), root).string()] = entry;
  }
  return tree;
}

void ExpectSameTree(const std::string& expectedRoot, const std::string& actualRoot) {
  std::map<std::string, TreeItem> expected = ReadTree(expectedRoot);
  std::map<std::string, TreeItem> actual = ReadTree(actualRoot);
  for (const auto& [path, item] : expected) {
    auto found = actual.find(path);
    if (found == actual.end()) {
      ADD_FAILURE() << "missing: " << path;
      continue;
    }
    EXPECT_EQ(found->second.directory, item.directory) << path;
    EXPECT_TRUE(found->second.content == item.content) << "content of " << path;
    EXPECT_EQ(found->second.mtime, item.mtime) << "time of " << path;
    EXPECT_EQ(found->second.permissions, item.permissions) << "permissions of " << path;
  }
  for (const auto& [path, item] : actual)
    if (!expected.count(path)) ADD_FAILURE() << "extra: " << path;
}

}  // namespace extract_test
