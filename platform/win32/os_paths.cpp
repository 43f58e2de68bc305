// The current directory on Windows, which names its drive, and the names
// Windows cannot hold.
#include "platform/paths.h"
#include "platform/win32/wide.h"

namespace platform {

std::string GetCurrentDir() {
  DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring directory(length, L'\0');
  length = ::GetCurrentDirectoryW(length, directory.data());
  if (length == 0) return "\\";
  directory.resize(length);
  if (directory.starts_with(L"\\\\?\\")) directory.erase(0, 4);
  return win32::Narrow(directory);
}

std::string UnstorablePathReason(std::string_view path) {
  // ":" is ASCII and never the second byte of a GBK character.
  size_t nameStart = HasDriveLetter(path) ? 2 : 0;
  if (path.find(':', nameStart) != std::string_view::npos) return "a Windows file name cannot hold \":\"";
  return {};
}

}  // namespace platform
