// An exclusive lock that keeps two processes from working on the same
// files at once. The lock belongs to the open lock file: it is let go when
// the object goes, and by the system when the process ends in any way, so
// a killed holder never leaves it taken.
#pragma once

#include <string>

namespace platform {

class TFileLock {
 public:
  enum class Outcome {
    kTaken,           // this process holds the lock now
    kHeldElsewhere,   // another process holds it
    kFailed,          // the lock file cannot be created or locked
  };

  TFileLock() = default;
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  // Creates the lock file name (internal path) when missing and takes the
  // lock without waiting. The file is never inherited by a program this
  // process starts, so a relaunched program cannot keep the lock.
  Outcome TryTake(const std::string& name);
  bool Held() const { return fd_ >= 0; }
  // The system's reason of a kFailed outcome.
  const std::string& Reason() const { return reason_; }

 private:
  int fd_ = -1;
  std::string reason_;
};

}  // namespace platform
