// The password question of zip-extract, answered through a pseudo-terminal
// the way a user types: after each prompt, never ahead of it, so the test
// sees whether the answer is echoed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/zip_extract/tool_run.h"

namespace zip_extract_test {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr int kPatienceMs = 30000;  // for a prompt that never comes: fail, never hang

// zip-extract on the slave side of a new pseudo-terminal, in dir.
class TerminalSession {
 public:
  TerminalSession(const std::vector<std::string>& arguments, const std::string& dir) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    std::string slave = ::ptsname(master_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      int fd = ::open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      std::vector<char*> argv{const_cast<char*>(ZIP_EXTRACT_BINARY)};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(ZIP_EXTRACT_BINARY, argv.data());
      ::_exit(127);
    }
  }
  ~TerminalSession() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  bool Started() const { return pid_ > 0; }
  // Reads until text has appeared since the last call; false at the end of
  // the output or after the patience runs out.
  bool WaitFor(const std::string& text) {
    while (seen_.find(text, mark_) == std::string::npos) {
      if (!ReadSome()) return false;
    }
    mark_ = seen_.find(text, mark_) + text.size();
    return true;
  }
  void Type(const std::string& line) { ASSERT_EQ(::write(master_, line.data(), line.size()), static_cast<ssize_t>(line.size())); }
  // Reads to the end of the output and returns the exit status.
  int Finish() {
    while (ReadSome()) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Seen() const { return seen_; }

 private:
  bool ReadSome() {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, kPatienceMs) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);  // EIO once the program has ended
    if (n <= 0) return false;
    seen_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string seen_;
  size_t mark_ = 0;
};

TEST(ZipExtractPassword, AskedOnTheTerminalWithoutEchoAndAgainAfterAWrongOne) {
  ScratchDir dir;
  RunOrFail("printf secret > s.txt && printf other > t.txt && zip -q -P 'right pw' e.zip s.txt t.txt", dir.Path());
  TerminalSession session({"--threads", "1", "e.zip", "out"}, dir.Path());
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitFor("Password for s.txt: ")) << session.Seen();
  session.Type("guess\n");
  ASSERT_TRUE(session.WaitFor("wrong password. Password for s.txt: ")) << session.Seen();
  session.Type("right pw\n");
  // The second entry takes the same password without a question.
  EXPECT_EQ(session.Finish(), 0) << session.Seen();
  EXPECT_EQ(session.Seen().find("guess"), std::string::npos) << session.Seen();
  EXPECT_EQ(session.Seen().find("right pw"), std::string::npos) << session.Seen();
  EXPECT_EQ(session.Seen().find("Password for t.txt"), std::string::npos) << session.Seen();
  EXPECT_EQ(ReadFile(dir / "out/s.txt"), "secret");
  EXPECT_EQ(ReadFile(dir / "out/t.txt"), "other");
}

// Several engines ask one at a time and take what the user typed for
// another: a wrong answer and the right one are asked for once each,
// whichever entry comes first.
TEST(ZipExtractPassword, EnginesOfOneRunShareTheAnswers) {
  ScratchDir dir;
  RunOrFail("for f in a b c d e f; do printf \"$f data\" > $f.txt; done && zip -q -P 'right pw' e.zip ?.txt",
            dir.Path());
  TerminalSession session({"--threads", "4", "e.zip", "out"}, dir.Path());
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitFor("Password for ")) << session.Seen();
  session.Type("guess\n");
  ASSERT_TRUE(session.WaitFor("wrong password. Password for ")) << session.Seen();
  session.Type("right pw\n");
  EXPECT_EQ(session.Finish(), 0) << session.Seen();
  size_t questions = 0;
  for (size_t at = session.Seen().find("Password for "); at != std::string::npos;
       at = session.Seen().find("Password for ", at + 1))
    ++questions;
  EXPECT_EQ(questions, 2u) << session.Seen();
  for (const char* name : {"a", "b", "c", "d", "e", "f"})
    EXPECT_EQ(ReadFile(dir / (std::string("out/") + name + ".txt")), std::string(name) + " data");
}

TEST(ZipExtractPassword, AnEmptyAnswerSkipsTheEntryAndQuietOrPOptionsNeverAsk) {
  ScratchDir dir;
  RunOrFail("printf secret > s.txt && zip -q -P pw e.zip s.txt", dir.Path());
  {
    TerminalSession session({"e.zip", "out"}, dir.Path());
    ASSERT_TRUE(session.WaitFor("Password for s.txt: ")) << session.Seen();
    session.Type("\n");
    EXPECT_EQ(session.Finish(), 1) << session.Seen();
    EXPECT_NE(session.Seen().find("skipped s.txt: encrypted, and no password or a wrong one was given"),
              std::string::npos)
        << session.Seen();
  }
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-q", "e.zip", "out"}, std::vector<std::string>{"-p", "nope", "e.zip", "out"}}) {
    SCOPED_TRACE(arguments[0]);
    TerminalSession session(arguments, dir.Path());
    EXPECT_EQ(session.Finish(), 1) << session.Seen();
    EXPECT_EQ(session.Seen().find("Password"), std::string::npos) << session.Seen();
  }
  EXPECT_FALSE(fs::exists(dir / "out/s.txt"));
}

}  // namespace
}  // namespace zip_extract_test
