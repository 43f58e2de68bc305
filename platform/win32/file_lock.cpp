// The lock on Windows: a byte-range lock on the open lock file, let go by
// the system when the handle is closed or the process ends. The handle is
// not inheritable, so a started program never holds it.
#include "platform/file_lock.h"

#include <io.h>

#include <cstring>

#include "platform/win32/wide.h"

namespace platform {

TFileLock::~TFileLock() {
  if (fd_ >= 0) ::_close(fd_);
}

TFileLock::Outcome TFileLock::TryTake(const std::string& name) {
  if (fd_ >= 0) return Outcome::kTaken;
  win32::OwnedHandle file(::CreateFileW(win32::SystemPath(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    reason_ = std::strerror(win32::ErrnoOf(::GetLastError()));
    return Outcome::kFailed;
  }
  OVERLAPPED whole{};
  if (!::LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return Outcome::kHeldElsewhere;
    reason_ = std::strerror(win32::ErrnoOf(error));
    return Outcome::kFailed;
  }
  fd_ = win32::DescriptorFor(file.Release());
  if (fd_ < 0) {
    reason_ = std::strerror(EMFILE);
    return Outcome::kFailed;
  }
  return Outcome::kTaken;
}

}  // namespace platform
