// Durable file operations on Windows. A folder's entries need no flush of
// their own: NTFS logs its metadata changes itself and Windows has no call
// that flushes a folder, so SyncToDisk of a folder does nothing and
// succeeds. Hard links exist only where the volume has them (NTFS); on
// others the copy stands in, as on Linux.
#include "platform/durable_files.h"
#include "platform/files.h"

#include <algorithm>

#include "platform/win32/wide.h"

namespace platform {

namespace {

using win32::OwnedHandle;
using win32::SystemPath;

bool WriteAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    if (!::WriteFile(file, bytes.data() + done, wanted, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

bool CopyWithAttributes(const std::wstring& from, const std::wstring& to) {
  // CopyFileW takes the attributes and the last-write time along; a link is
  // copied as a link.
  if (!::CopyFileExW(from.c_str(), to.c_str(), nullptr, nullptr, nullptr, COPY_FILE_COPY_SYMLINK))
    return win32::FailWithLastError();
  OwnedHandle copy(::CreateFileW(to.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  // A read-only copy cannot be opened for writing: its data were flushed by
  // the copy's close, as far as Windows tells.
  return !copy.Valid() || ::FlushFileBuffers(copy.Get());
}

}  // namespace

PathKind KindOf(const std::string& name) {
  DWORD attributes = win32::AttributesOf(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNone;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PathKind::kSymbolicLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::kOther;
  return PathKind::kFile;
}

// Windows keeps one permission: the read-only bit stands for "no write bit".
bool SetPermissionBits(const std::string& name, int32_t bits) {
  std::wstring path = SystemPath(name);
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32::FailWithLastError();
  DWORD wanted = (bits & 0222) == 0 ? attributes | FILE_ATTRIBUTE_READONLY
                                    : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  return wanted == attributes || ::SetFileAttributesW(path.c_str(), wanted) || win32::FailWithLastError();
}

bool KeepSecondName(const std::string& existing, const std::string& newName) {
  std::wstring from = SystemPath(existing);
  std::wstring to = SystemPath(newName);
  if (::CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return true;
  DWORD error = ::GetLastError();
  bool noLinksHere = error == ERROR_NOT_SAME_DEVICE || error == ERROR_INVALID_FUNCTION ||
                     error == ERROR_NOT_SUPPORTED || error == ERROR_TOO_MANY_LINKS || error == ERROR_ACCESS_DENIED;
  if (!noLinksHere) {
    ::SetLastError(error);
    return win32::FailWithLastError();
  }
  return CopyWithAttributes(from, to);
}

bool RemoveEmptyDir(const std::string& name) {
  return ::RemoveDirectoryW(SystemPath(name).c_str()) || win32::FailWithLastError();
}

bool AppendDurably(const std::string& name, const std::string& bytes) {
  OwnedHandle file(::CreateFileW(SystemPath(name).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.Valid() && WriteAll(file.Get(), bytes) && ::FlushFileBuffers(file.Get());
}

bool SyncToDisk(const std::string& name) {
  std::wstring path = SystemPath(name);
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32::FailWithLastError();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
  OwnedHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A read-only file cannot be opened to be flushed; its data went to
  // disk when its writer flushed and closed it.
  if (!file.Valid()) return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return ::FlushFileBuffers(file.Get()) || win32::FailWithLastError();
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW((SystemPath(directory + "\\*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(win32::Narrow(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

bool ReadWholeFile(const std::string& name, std::string& bytes) {
  OwnedHandle file(::CreateFileW(SystemPath(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  bytes.clear();
  char chunk[65536];
  DWORD got = 0;
  while (::ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  return true;
}

}  // namespace platform
