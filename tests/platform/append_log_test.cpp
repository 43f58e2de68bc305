// The log that several processes append to: whole lines only, rotation that
// keeps the previous log, and a log that cannot be written stops nobody.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "platform/append_log.h"
#include "platform/paths.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(fs::exists(path) ? ReadFile(path) : "");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Two processes write long lines at once, each its own: every line comes
// out whole and none is lost.
TEST(AppendLog, TwoProcessesNeverMixHalfLines) {
  ScratchDir dir;
  const int kLines = 2000;
  const std::string body(300, 'x');
  auto writeLines = [&](char who) {
    platform::TAppendLog log(platform::FromOsPath(dir / "run.log"), 1 << 30);
    for (int i = 0; i < kLines; ++i) log.Append(std::string(1, who) + std::to_string(i) + body + who);
  };
  pid_t child = ::fork();
  if (child == 0) {
    writeLines('b');
    ::_exit(0);
  }
  writeLines('a');
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  std::vector<std::string> lines = Lines(dir / "run.log");
  ASSERT_EQ(lines.size(), 2u * kLines);
  std::set<std::string> seen;
  for (const std::string& line : lines) {
    char who = line.front();
    ASSERT_TRUE((who == 'a' || who == 'b') && line.back() == who) << line;
    ASSERT_EQ(line.size(), std::to_string(std::stoi(line.substr(1))).size() + body.size() + 2) << line;
    seen.insert(line);
  }
  EXPECT_EQ(seen.size(), 2u * kLines);
}

// Past its size the log moves to NAME.1, which it replaces; the lines go on
// in a new log.
TEST(AppendLog, RotatedPastItsSizeKeepingOneBefore) {
  ScratchDir dir;
  platform::TAppendLog log(platform::FromOsPath(dir / "run.log"), 100);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(log.Append("line " + std::to_string(i) + " of ten more bytes"));
  std::vector<std::string> current = Lines(dir / "run.log");
  std::vector<std::string> before = Lines(dir / "run.log.1");
  ASSERT_FALSE(before.empty());
  EXPECT_LE(fs::file_size(dir / "run.log"), 100u + 30u);
  EXPECT_EQ(current.back(), "line 29 of ten more bytes");
  // The log before holds the lines just before the current ones.
  int firstCurrent = std::stoi(current.front().substr(5));
  EXPECT_EQ(before.back(), "line " + std::to_string(firstCurrent - 1) + " of ten more bytes");
  EXPECT_FALSE(fs::exists(dir / "run.log.2"));
}

TEST(AppendLog, ALogThatCannotBeWrittenOnlySaysSo) {
  ScratchDir dir;
  platform::TAppendLog log(platform::FromOsPath(dir / "missing/run.log"), 100);
  EXPECT_FALSE(log.Append("nowhere"));
  fs::create_directories(dir / "missing");
  EXPECT_TRUE(log.Append("once it can"));
}

TEST(AppendLog, LocalTimeWithItsOffset) {
  {
    testing_support::ScopedEnvironment zone("TZ", "Asia/Shanghai");
    ::tzset();
    EXPECT_EQ(platform::LocalTimestamp(1765777501), "2025-12-15T13:45:01+08:00");
    zone.Set("America/St_Johns");  // half an hour, west of UTC
    ::tzset();
    EXPECT_EQ(platform::LocalTimestamp(1765777501), "2025-12-15T02:15:01-03:30");
  }
  ::tzset();
}

}  // namespace
