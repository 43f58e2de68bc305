// Files and their attributes on Windows: the attributes are the file
// system's own. The read-only bit is the file's; an entry made on Unix
// carries permission bits in the high 16 bits of its attributes, and a file
// with no write bit among them becomes read-only. Attributes are never
// applied through a reparse point (a symbolic link or a junction), as on
// Linux they are never applied through a symbolic link.
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/win32/aside.h"
#include "platform/win32/wide.h"

namespace platform {

namespace {

using win32::AttributesOf;
using win32::FailWithLastError;
using win32::SystemPath;

constexpr int kUniqueNameAttempts = 100;
constexpr DWORD kSettableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// Days from 1 January 1601 (file times) to 30 December 1899 (date-times).
constexpr double kFileTimeEpochAsDateTime = -109205.0;
constexpr double kFileTimeUnitsPerDay = 864e9;

bool Exists(DWORD attributes) { return attributes != INVALID_FILE_ATTRIBUTES; }
bool IsDirectory(DWORD attributes) { return Exists(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsReparsePoint(DWORD attributes) {
  return Exists(attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

/*
 * The attributes a file or directory gets from 32-bit attributes.  Unix
 * permission bits (any of the high 16) decide the read-only bit: no write
 * bit, read-only.  Otherwise the DOS read-only bit does.  A directory is
 * never made read-only: that bit means nothing to Windows for a folder but
 * marks it as customised.
 */
DWORD AttributesFor(uint32_t attributes, bool directory) {
  DWORD result = attributes & kSettableAttributes;
  uint32_t unixMode = attributes >> 16;
  bool readOnly = unixMode != 0 ? (unixMode & 0222) == 0 : (attributes & faReadOnly) != 0;
  result &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (readOnly && !directory) result |= FILE_ATTRIBUTE_READONLY;
  return result == 0 ? FILE_ATTRIBUTE_NORMAL : result;
}

uint32_t DosDateTimeOf(const FILETIME& utc) {
  FILETIME local{};
  WORD date = 0, time = 0;
  if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToDosDateTime(&local, &date, &time)) return 0;
  return (static_cast<uint32_t>(date) << 16) | time;
}

}  // namespace

bool FileExists(const std::string& name) {
  DWORD attributes = name.empty() ? INVALID_FILE_ATTRIBUTES : AttributesOf(name);
  return Exists(attributes) && !IsDirectory(attributes);
}

bool DirectoryExists(const std::string& name) { return !name.empty() && IsDirectory(AttributesOf(name)); }

bool CreateDir(const std::string& name) {
  return ::CreateDirectoryW(SystemPath(name).c_str(), nullptr) || FailWithLastError();
}

bool DeleteFile(const std::string& name) { return ::DeleteFileW(SystemPath(name).c_str()) || FailWithLastError(); }

/*
 * Windows replaces neither a read-only file nor one in use.  A read-only
 * target loses its bit for the rename and gets it back when the rename
 * fails; a target in use (a running program) is moved aside first.
 */
bool RenameFile(const std::string& from, const std::string& to) {
  std::wstring source = SystemPath(from);
  std::wstring target = SystemPath(to);
  if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DWORD error = ::GetLastError();
  DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (!win32::IsInUseError(error) || !Exists(attributes) || IsDirectory(attributes)) {
    ::SetLastError(error);
    return FailWithLastError();
  }
  bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly) ::SetFileAttributesW(target.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  if (win32::MoveAside(target) && ::MoveFileExW(source.c_str(), target.c_str(), 0)) return true;
  error = ::GetLastError();
  if (readOnly && Exists(::GetFileAttributesW(target.c_str()))) ::SetFileAttributesW(target.c_str(), attributes);
  ::SetLastError(error);
  return FailWithLastError();
}

std::string CreateUniqueFile(const std::string& directory) {
  std::random_device random;
  for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    std::string name = directory + kUniqueNamePrefix + suffix;
    HANDLE file = ::CreateFileW(SystemPath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      return name;
    }
    if (DWORD error = ::GetLastError(); error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      int number = win32::ErrnoOf(error);
      throw EFCreateError("Cannot create file \"" + name + "\". " + std::strerror(number), number);
    }
  }
  throw EFCreateError("Cannot create a file in \"" + directory + "\". " + std::strerror(EEXIST), EEXIST);
}

int64_t FileGetAttr(const std::string& name) {
  DWORD attributes = AttributesOf(name);
  if (!Exists(attributes)) return -1;
  return attributes & (kSettableAttributes | FILE_ATTRIBUTE_DIRECTORY);
}

bool FileSetAttr(const std::string& name, uint32_t attributes) {
  std::wstring path = SystemPath(name);
  DWORD current = ::GetFileAttributesW(path.c_str());
  if (!Exists(current) || IsReparsePoint(current)) return false;
  DWORD wanted = AttributesFor(attributes, IsDirectory(current));
  if ((current & kSettableAttributes) == (wanted & kSettableAttributes)) return true;
  return ::SetFileAttributesW(path.c_str(), wanted) || FailWithLastError();
}

// The bits of a replaced file (keptPermissions) matter only where a file
// has more than a read-only bit: here the entry's attributes decide it, as
// they do on Linux.
bool FileSetAttr(int handle, uint32_t attributes, int) {
  FILE_BASIC_INFO info{};
  HANDLE file = win32::HandleOf(handle);
  if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info)) return FailWithLastError();
  if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
  DWORD wanted = AttributesFor(attributes, (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  if ((info.FileAttributes & kSettableAttributes) == (wanted & kSettableAttributes)) return true;
  FILE_BASIC_INFO change{};  // zero times: left as they are
  change.FileAttributes = wanted;
  return ::SetFileInformationByHandle(file, FileBasicInfo, &change, sizeof change) || FailWithLastError();
}

int FilePermissions(const std::string& name) {
  DWORD attributes = AttributesOf(name);
  if (!Exists(attributes) || IsDirectory(attributes) || IsReparsePoint(attributes)) return -1;
  return (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
}

int64_t FileAge(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(SystemPath(name).c_str(), GetFileExInfoStandard, &data)) return -1;
  return DosDateTimeOf(data.ftLastWriteTime);
}

bool FileSetDate(int handle, uint32_t dosDateTime) {
  TDateTime valid = 0;
  if (!TryDosDateTimeToDateTime(dosDateTime, valid)) return false;
  FILETIME local{}, utc{};
  if (!::DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime), &local) ||
      !::LocalFileTimeToFileTime(&local, &utc))
    return FailWithLastError();
  return ::SetFileTime(win32::HandleOf(handle), nullptr, nullptr, &utc) || FailWithLastError();
}

TDateTime FileTimeStamp(int handle) {
  FILETIME written{};
  if (!::GetFileTime(win32::HandleOf(handle), nullptr, nullptr, &written)) return 0;
  uint64_t units = (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  return kFileTimeEpochAsDateTime + static_cast<double>(units) / kFileTimeUnitsPerDay;
}

}  // namespace platform
