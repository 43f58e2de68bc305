#include "platform/append_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/paths.h"

namespace platform {

TAppendLog::TAppendLog(std::string name, int64_t rotateAt) : osName_(ToOsPath(name)), rotateAt_(rotateAt) {}

TAppendLog::~TAppendLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool TAppendLog::OpenLocked() {
  if (fd_ < 0) fd_ = ::open(osName_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  return fd_ >= 0;
}

/*
 * Another process may rotate at the same moment.  The one that holds the
 * log's lock and still finds its file under the log's name renames it; one
 * that finds another file there (rotated meanwhile) only reopens the name.
 * So a log is never rotated twice, which would drop the lines kept in .1.
 */
void TAppendLog::RotateIfFullLocked() {
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0 || opened.st_size < rotateAt_) return;
  if (::flock(fd_, LOCK_EX) == 0) {
    struct stat named {};
    bool stillNamed =
        ::stat(osName_.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
    if (stillNamed) ::rename(osName_.c_str(), (osName_ + ".1").c_str());
    ::flock(fd_, LOCK_UN);
  }
  ::close(fd_);
  fd_ = -1;
  OpenLocked();
}

bool TAppendLog::Append(std::string_view line) {
  std::string bytes(line);
  bytes += '\n';
  std::lock_guard lock(mutex_);
  if (!OpenLocked()) return false;
  RotateIfFullLocked();
  if (fd_ < 0) return false;
  ssize_t written = 0;
  do {
    written = ::write(fd_, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(bytes.size());
}

std::string LocalTimestamp(std::time_t time) {
  std::tm local{};
  ::localtime_r(&time, &local);
  char stamp[40];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  // Minutes east of UTC; no zone is further than a day away.
  int minutes = static_cast<int>(local.tm_gmtoff / 60) % (24 * 60);
  int away = minutes < 0 ? -minutes : minutes;
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", minutes < 0 ? '-' : '+', away / 60, away % 60);
  return std::string(stamp) + zone;
}

}  // namespace platform
