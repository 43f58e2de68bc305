#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>


#include "platform/paths.h"

namespace platform {

namespace {

bool StatOf(const std::string& name, struct stat& info) { return ::stat(ToOsPath(name).c_str(), &info) == 0; }

mode_t CurrentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

bool FileExists(const std::string& name) {
  struct stat info {};
  return !name.empty() && StatOf(name, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& name) {
  struct stat info {};
  return !name.empty() && StatOf(name, info) && S_ISDIR(info.st_mode);
}

bool CreateDir(const std::string& name) { return ::mkdir(ToOsPath(name).c_str(), 0777) == 0; }

bool DeleteFile(const std::string& name) { return ::unlink(ToOsPath(name).c_str()) == 0; }

int64_t FileGetAttr(const std::string& name) {
  struct stat info {};
  if (!StatOf(name, info)) return -1;
  if (S_ISDIR(info.st_mode)) return faDirectory;
  return faArchive | ((info.st_mode & 0222) == 0 ? faReadOnly : 0);
}

bool FileSetAttr(const std::string& name, uint32_t attributes) {
  std::string osName = ToOsPath(name);
  struct stat info {};
  if (::stat(osName.c_str(), &info) != 0) return false;
  mode_t permissions = info.st_mode & 0777;
  mode_t unixMode = static_cast<mode_t>(attributes >> 16);
  // Any bit counts: Python's zipfile, for one, stores bare permissions
  // (0755 << 16) without the file-type bits.
  if (unixMode != 0) {
    permissions = unixMode & 0777;
  } else if (!S_ISDIR(info.st_mode) && (attributes & faReadOnly) == 0 && (permissions & 0222) == 0) {
    permissions |= 0666 & ~CurrentUmask() & 0222;  // a DOS file that is no longer read-only
  }
  if (S_ISDIR(info.st_mode)) {
    permissions |= S_IRWXU;  // the directory must stay usable for the entries that follow
  } else if (attributes & faReadOnly) {
    permissions &= ~static_cast<mode_t>(0222);
  }
  // Most extracted files already have the bits they are given: no call then.
  if ((info.st_mode & 07777) == permissions) return true;
  return ::chmod(osName.c_str(), permissions) == 0;
}

int64_t FileAge(const std::string& name) {
  struct stat info {};
  if (!StatOf(name, info)) return -1;
  return UnixTimeToDosDateTime(info.st_mtim.tv_sec);
}

bool FileSetDate(int handle, uint32_t dosDateTime) {
  time_t time = DosDateTimeToUnixTime(dosDateTime);
  if (time == -1) return false;
  timespec times[2] = {{0, UTIME_OMIT}, {time, 0}};
  return ::futimens(handle, times) == 0;
}

TDateTime FileTimeStamp(int handle) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return 0;
  return UnixTimeToDateTime(info.st_mtim);
}

}  // namespace platform
