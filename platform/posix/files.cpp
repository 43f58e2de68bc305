#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/errors.h"
#include "platform/paths.h"

namespace platform {

namespace {

constexpr int kUniqueNameAttempts = 100;

bool StatOf(const std::string& name, struct stat& info) { return ::stat(ToOsPath(name).c_str(), &info) == 0; }

// Read once: reading the umask means setting it for a moment, and a file
// another thread creates in that moment would get no umask at all.
mode_t CurrentUmask() {
  static const mode_t mask = [] {
    mode_t value = ::umask(0);
    ::umask(value);
    return value;
  }();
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

bool RemoveEmptyDir(const std::string& name) { return ::rmdir(ToOsPath(name).c_str()) == 0; }

bool DeleteFile(const std::string& name) { return ::unlink(ToOsPath(name).c_str()) == 0; }

PathKind KindOf(const std::string& name) {
  struct stat info {};
  if (::lstat(ToOsPath(name).c_str(), &info) != 0) return PathKind::kNone;
  if (S_ISREG(info.st_mode)) return PathKind::kFile;
  if (S_ISDIR(info.st_mode)) return PathKind::kDirectory;
  if (S_ISLNK(info.st_mode)) return PathKind::kSymbolicLink;
  return PathKind::kOther;
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(ToOsPath(directory), error), end; !error && it != end;
       it.increment(error))
    names.push_back(FromOsPath(it->path().filename().string()));
  return names;
}

bool ReadWholeFile(const std::string& name, std::string& bytes) {
  std::ifstream in(ToOsPath(name), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool RenameFile(const std::string& from, const std::string& to) {
  return std::rename(ToOsPath(from).c_str(), ToOsPath(to).c_str()) == 0;
}

// A hidden name with a random part; O_EXCL makes sure nothing that exists is
// reused, so a name an archive put there is never overwritten or followed.
std::string CreateUniqueFile(const std::string& directory) {
  std::random_device random;
  for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    std::string name = directory + kUniqueNamePrefix + suffix;
    int fd = ::open(ToOsPath(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (int error = errno; error != EEXIST)
      throw EFCreateError("Cannot create file \"" + name + "\". " + std::strerror(error), error);
  }
  throw EFCreateError("Cannot create a file in \"" + directory + "\". " + std::strerror(EEXIST), EEXIST);
}

int64_t FileGetAttr(const std::string& name) {
  struct stat info {};
  if (!StatOf(name, info)) return -1;
  if (S_ISDIR(info.st_mode)) return faDirectory;
  return faArchive | ((info.st_mode & 0222) == 0 ? faReadOnly : 0);
}

namespace {

/*
 * The permission bits a file or directory with the bits current gets from
 * 32-bit attributes.  Any Unix bit counts: Python's zipfile, for one,
 * stores bare permissions (0755 << 16) without the file-type bits.  The
 * umask applies to them, so an archive cannot make a file writable by
 * everybody that the user would not have made so.  Without Unix bits the
 * file keeps what it has, made writable again when it is no longer DOS
 * read-only.
 */
mode_t PermissionsFor(mode_t current, bool directory, uint32_t attributes) {
  mode_t permissions = current & 0777;
  auto unixMode = static_cast<mode_t>(attributes >> 16);
  if (unixMode != 0) {
    permissions = unixMode & 0777 & ~CurrentUmask();
  } else if (!directory && (attributes & faReadOnly) == 0 && (permissions & 0222) == 0) {
    permissions |= 0666 & ~CurrentUmask() & 0222;
  }
  if (directory) {
    permissions |= S_IRWXU;  // the directory must stay usable for the entries that follow
  } else if (attributes & faReadOnly) {
    permissions &= ~static_cast<mode_t>(0222);
  }
  return permissions;
}

}  // namespace

// lstat, not stat: a symbolic link in the place of an extracted directory
// (or file) must not pass the attributes on to what it points at.
bool FileSetAttr(const std::string& name, uint32_t attributes) {
  std::string osName = ToOsPath(name);
  struct stat info {};
  if (::lstat(osName.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return false;
  mode_t permissions = PermissionsFor(info.st_mode, S_ISDIR(info.st_mode), attributes);
  // Most extracted files already have the bits they are given: no call then.
  if ((info.st_mode & 07777) == permissions) return true;
  return ::chmod(osName.c_str(), permissions) == 0;
}

bool FileSetAttr(int handle, uint32_t attributes, int keptPermissions) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return false;
  mode_t current = keptPermissions >= 0 ? static_cast<mode_t>(keptPermissions) : info.st_mode;
  mode_t permissions = PermissionsFor(current, S_ISDIR(info.st_mode), attributes);
  if ((info.st_mode & 07777) == permissions) return true;
  return ::fchmod(handle, permissions) == 0;
}

bool SetPermissionBits(const std::string& name, int32_t bits) {
  return ::chmod(ToOsPath(name).c_str(), static_cast<mode_t>(bits & 07777)) == 0;
}

int FilePermissions(const std::string& name) {
  struct stat info {};
  if (::lstat(ToOsPath(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int>(info.st_mode & 0777);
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
