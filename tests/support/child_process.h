// A child process for tests that need a real process to find or end.
// Header-only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace testing_support {

// A child process that sleeps until it is killed; it is killed and reaped
// when the object goes, whatever the test did.
class SleepingChild {
 public:
  // Runs program with argv[0] set to firstWord. Returns once the child has
  // replaced its image (the close-on-exec pipe reaches its end), so /proc
  // shows the new program.
  SleepingChild(const std::string& program, const std::string& firstWord) {
    int gate[2];
    if (::pipe2(gate, O_CLOEXEC) != 0) return;
    std::string word = firstWord;
    std::string seconds = "600";
    char* const argv[] = {word.data(), seconds.data(), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execv(program.c_str(), argv);
      ::_exit(127);
    }
    ::close(gate[1]);
    char ignored = 0;
    while (::read(gate[0], &ignored, 1) > 0) {
    }
    ::close(gate[0]);
  }
  ~SleepingChild() {
    if (pid_ <= 0) return;
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      Reap();
    }
  }
  // Waits for the child to end and gives the signal that ended it (0 when
  // it exited).
  int Reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  // True while the child has not ended.
  bool Running() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace testing_support
