// The current directory on Windows, which names its drive.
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

}  // namespace platform
