// Paths on Windows. The wide API takes the internal path itself (GBK made
// UTF-16, "\" kept); the "system's form" that programs print and take on
// their command line is the same path in UTF-8.
#include "platform/encoding.h"
#include "platform/paths.h"
#include "platform/win32/wide.h"

namespace platform {

std::string ToOsPath(std::string_view internalPath) { return GbkToUtf8(internalPath); }

std::string FromOsPath(std::string_view osPath) {
  std::string internal = Utf8ToGbk(osPath);
  // "/" is a separator to Windows as well; inside the program it is "\".
  // UTF-8 has no "/" inside a character, and neither has the GBK made of it
  // (a trail byte is never "/").
  for (char& c : internal)
    if (c == '/') c = '\\';
  return internal;
}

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
