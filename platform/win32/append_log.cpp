// The shared log on Windows. A handle opened for appending only
// (FILE_APPEND_DATA) writes each line at the end in one step, whatever the
// other processes write. Every process opens the log allowing the others
// to rename and delete it, so that one can rotate it while the others still
// hold it open; they follow the name again at their next rotation check.
#include "platform/append_log.h"

#include <io.h>

#include <cstdio>

#include "platform/win32/wide.h"

namespace platform {

namespace {

HANDLE OpenForAppending(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The file's identity on its volume, to see whether the name still names it.
bool SameFile(HANDLE open, const std::wstring& path) {
  win32::OwnedHandle named(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  return named.Valid() && ::GetFileInformationByHandle(open, &a) && ::GetFileInformationByHandle(named.Get(), &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

TAppendLog::TAppendLog(std::string name, int64_t rotateAt) : osName_(std::move(name)), rotateAt_(rotateAt) {}

TAppendLog::~TAppendLog() {
  if (fd_ >= 0) ::_close(fd_);
}

bool TAppendLog::OpenLocked() {
  if (fd_ < 0) {
    HANDLE file = OpenForAppending(win32::SystemPath(osName_));
    if (file != INVALID_HANDLE_VALUE) fd_ = win32::DescriptorFor(file);
  }
  return fd_ >= 0;
}

/*
 * As on Linux: the process that takes the lock on the log's first byte and
 * still finds its file under the log's name renames it; one that finds
 * another file there (rotated meanwhile) only reopens the name.
 */
void TAppendLog::RotateIfFullLocked() {
  HANDLE file = win32::HandleOf(fd_);
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size) || size.QuadPart < rotateAt_) return;
  std::wstring path = win32::SystemPath(osName_);
  OVERLAPPED first{};
  if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &first)) {
    if (SameFile(file, path))
      ::MoveFileExW(path.c_str(), win32::SystemPath(osName_ + ".1").c_str(), MOVEFILE_REPLACE_EXISTING);
    ::UnlockFileEx(file, 0, 1, 0, &first);
  }
  ::_close(fd_);
  fd_ = -1;
  OpenLocked();
}

bool TAppendLog::Append(std::string_view line) {
  std::string bytes(line);
  bytes += "\r\n";
  std::lock_guard lock(mutex_);
  if (!OpenLocked()) return false;
  RotateIfFullLocked();
  if (fd_ < 0) return false;
  DWORD written = 0;
  return ::WriteFile(win32::HandleOf(fd_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

std::string LocalTimestamp(std::time_t time) {
  std::tm local{};
  ::localtime_s(&local, &time);
  char stamp[40];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  // The local fields read as if they were UTC, less the time itself: the
  // offset east of UTC.
  std::tm asUtc = local;
  int minutes = static_cast<int>((::_mkgmtime(&asUtc) - time) / 60) % (24 * 60);
  int away = minutes < 0 ? -minutes : minutes;
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", minutes < 0 ? '-' : '+', away / 60, away % 60);
  return std::string(stamp) + zone;
}

}  // namespace platform
