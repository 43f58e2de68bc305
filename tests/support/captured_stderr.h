// Standard error captured while the object lives: what a step of the
// program under test says about its failures, read back as text.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/scratch_dir.h"

namespace testing_support {

class CapturedStderr {
 public:
  CapturedStderr() : saved_(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    std::FILE* file = std::fopen((dir_ / "stderr").c_str(), "w");
    ::dup2(::fileno(file), STDERR_FILENO);
    std::fclose(file);
  }
  ~CapturedStderr() { Restore(); }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  // Everything written so far; standard error is its own again afterwards.
  std::string Text() {
    Restore();
    return ReadFile(dir_ / "stderr");
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

  ScratchDir dir_;
  int saved_;
};

}  // namespace testing_support
