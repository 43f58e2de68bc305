// The sample tree for the peers and the comparison of extracted trees, by
// POSIX file times and permission bits.
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "tests/extract/extract_support.h"
#include "tests/support/sample_data.h"

namespace extract_test {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// Gives the path one time for both last access and last modification, in whole seconds.
void SetTime(const std::string& path, time_t time) {
  struct utimbuf times {
    time, time
  };
  ::utime(path.c_str(), &times);
}

}  // namespace

// Builds a tree with text and noise files of several sizes, an empty file, an empty directory,
// nested directories, an executable script, a read-only file and one file whose time differs from
// the rest, so that a copy of it tests content, times and permission bits together.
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
  // Times are set only after every file and directory exists, because creating an entry changes
  // the modification time of its parent directory.
  for (const auto& item : fs::recursive_directory_iterator(root)) SetTime(item.path(), kTime);
  // Set after the loop so that this file alone keeps a different time.
  SetTime(root + "/old.txt", 946684798);  // 1999-12-31 23:59:58 UTC
  ::chmod((root + "/readonly.txt").c_str(), 0444);
}

// Maps each path under root, relative to it, to what it is. Directories record only the flag, so
// their content, time and permissions stay at their defaults and always compare equal.
std::map<std::string, TreeItem> ReadTree(const std::string& root) {
  std::map<std::string, TreeItem> tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    ::lstat(item.path().c_str(), &info);
    TreeItem entry;
    entry.directory = S_ISDIR(info.st_mode);
    if (!entry.directory) {
      entry.content = ReadFile(item.path());
      // Only whole seconds are kept, so sub-second differences between the trees never fail a
      // test.
      entry.mtime = info.st_mtim.tv_sec;
      // Masks off the file type and the setuid, setgid and sticky bits, e.g. st_mode 0100755 gives
      // 0755.
      entry.permissions = info.st_mode & 0777;
    }
    tree[fs::relative(item.path(), root).string()] = entry;
  }
  return tree;
}

// Reads both trees, then makes two passes: the first reports each expected path that is missing or
// differs in any field, and the second reports each path found only in the actual tree.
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
    // EXPECT_TRUE on == keeps gtest from printing both contents, which can run to 150000 bytes,
    // when they differ.
    EXPECT_TRUE(found->second.content == item.content) << "content of " << path;
    EXPECT_EQ(found->second.mtime, item.mtime) << "time of " << path;
    EXPECT_EQ(found->second.permissions, item.permissions) << "permissions of " << path;
  }
  for (const auto& [path, item] : actual)
    if (!expected.count(path)) ADD_FAILURE() << "extra: " << path;
}

}  // namespace extract_test
