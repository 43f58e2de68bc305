/*
 * Takes an exclusive, non-blocking flock on a lock file and keeps its descriptor open; the
 * destructor's close releases the lock.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"

namespace platform {

TFileLock::~TFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

TFileLock::Outcome TFileLock::TryTake(const std::string& name) {
  if (fd_ >= 0) return Outcome::kTaken;
  int fd = ::open(ToOsPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    reason_ = std::strerror(errno);
    return Outcome::kFailed;
  }
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    int error = errno;
    ::close(fd);
    // EWOULDBLOCK means another open file holds the lock; the descriptor was closed in either
    // case.
    if (error == EWOULDBLOCK) return Outcome::kHeldElsewhere;
    reason_ = std::strerror(error);
    return Outcome::kFailed;
  }
  fd_ = fd;
  return Outcome::kTaken;
}

}  // namespace platform
