/*
 * Checks that processes are found and killed by name: SleepingChild starts a child under a chosen
 * executable and first command word, and isProcessRunning, killProcess and FindProcesses must
 * match a name, ignoring ASCII case, against the executable's file name or the whole last
 * component of the first word (after a "/", "\" or a drive's ":"). Each match must end with
 * SIGKILL and each non-match must keep running. Names carry the test's process id, so only the
 * test's own children can match.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/processes.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

using namespace platform;
using testing_support::ScratchDir;
using testing_support::SleepingChild;

namespace {

// A name no other process on the machine has, so that the test ends none but
// its own children.
std::string UniqueName() { return "Kx" + std::to_string(::getpid()) + ".exe"; }

TEST(Processes, FoundByExecutableOrFirstCommandWordInAsciiUpperCase) {
  ScratchDir dir;
  const std::string name = UniqueName();
  const std::string copy = dir / name;
  // A copy of sleep under the unique name makes the executable's own file name match, whatever the
  // command line says.
  std::filesystem::copy_file("/bin/sleep", copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);

  struct Case {
    const char* what;
    std::string program;
    std::string firstWord;
    std::string wanted;
    bool matches;
  };
  // The same name in upper case, to show that matching ignores ASCII case.
  const std::string upper = "KX" + std::to_string(::getpid()) + ".EXE";
  const std::vector<Case> cases = {
      {"the executable file's name", copy, "sleeper", upper, true},
      {"the first word, a Linux path", "/bin/sleep", "/opt/app/" + name, upper, true},
      {"the first word, after a \\", "/bin/sleep", "C:\\Prog\\" + name, name, true},
      {"the first word, after a drive's :", "/bin/sleep", "D:" + name, name, true},
      {"the whole first word", "/bin/sleep", name, name, true},
      {"a longer name", "/bin/sleep", "x" + name, name, false},
      {"a name with more after it", "/bin/sleep", name + ".bak", name, false},
      {"a directory of that name", "/bin/sleep", "/opt/" + name + "/sleep", name, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SleepingChild child(c.program, c.firstWord);
    ASSERT_TRUE(child.Started());
    // The same name is given to both calls; each must agree with the case's expectation.
    EXPECT_EQ(isProcessRunning(c.wanted), c.matches);
    EXPECT_EQ(killProcess(c.wanted), c.matches);
    if (c.matches) {
      // Reap gives the signal that ended the child, so a kill that matched must show SIGKILL here.
      EXPECT_EQ(child.Reap(), SIGKILL);
    } else {
      EXPECT_TRUE(child.Running());
    }
  }
}

TEST(Processes, KillEndsEveryMatchAndReportsNoneFound) {
  const std::string name = UniqueName();
  SleepingChild first("/bin/sleep", name);
  SleepingChild second("/bin/sleep", "/srv/" + name);
  // One child is found by its bare first word and the other by a path ending in the name.
  ASSERT_EQ(FindProcesses(name).size(), 2u);
  EXPECT_TRUE(killProcess(name));
  EXPECT_EQ(first.Reap(), SIGKILL);
  EXPECT_EQ(second.Reap(), SIGKILL);
  // Reaped children are gone from /proc.
  EXPECT_FALSE(isProcessRunning(name));
  EXPECT_FALSE(killProcess(name));
}

}  // namespace
