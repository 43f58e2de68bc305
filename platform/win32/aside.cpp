#include "platform/win32/aside.h"

#include <cstdio>
#include <random>

#include "platform/files.h"
#include "platform/win32/wide.h"

namespace platform::win32 {

namespace {

// Files moved aside begin with this, after the prefix of every name the
// program makes for itself.
std::wstring AsidePrefix() { return Widen(kUniqueNamePrefix) + L"old"; }

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Removes what earlier replacements left aside in folder and can go now.
void RemoveLeftovers(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW((folder + AsidePrefix() + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // Still in use: left for the next time.
    ::DeleteFileW((folder + found.cFileName).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

}  // namespace

bool IsInUseError(unsigned long error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

bool MoveAside(const std::wstring& path) {
  std::wstring folder = FolderOf(path);
  RemoveLeftovers(folder);
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    wchar_t suffix[16];
    std::swprintf(suffix, 16, L"%08x", static_cast<unsigned>(random()));
    std::wstring aside = folder + AsidePrefix() + suffix;
    if (::MoveFileExW(path.c_str(), aside.c_str(), 0)) {
      // A running program cannot be deleted until it ends; a restart
      // removes it where this process may ask for that.
      if (!::DeleteFileW(aside.c_str())) ::MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
      return true;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

}  // namespace platform::win32
