#include "platform/win32/wide.h"

#include <io.h>

#include <cerrno>
#include <fcntl.h>

#include "platform/encoding.h"
#include "platform/four_byte_codes.h"
#include "platform/paths.h"

namespace platform::win32 {

namespace {

constexpr UINT kGbk = 936;
// A byte that begins no GBK character is carried as U+F700 + the byte.
constexpr wchar_t kStrayByteBase = 0xF700;

// Accepts exactly the units Widen makes for bytes 0x80 to 0xFF, 0xF780 to 0xF7FF: byte 0x81
// becomes 0xF781, and Narrow takes 0xF700 off again.
bool IsStrayByteUnit(wchar_t unit) { return unit >= kStrayByteBase + 0x80 && unit <= kStrayByteBase + 0xFF; }

}  // namespace

std::wstring WidenGbkCharacter(std::string_view bytes) {
  wchar_t units[2];
  // MB_ERR_INVALID_CHARS makes the call return 0 for bytes that form no GBK character instead of a
  // replacement character, so the empty result tells Widen to fall back to stray bytes.
  int got = ::MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), units, 2);
  return got > 0 ? std::wstring(units, static_cast<size_t>(got)) : std::wstring();
}

bool NarrowGbkCharacter(std::wstring_view units, std::string& out) {
  char bytes[4];
  BOOL defaulted = FALSE;
  // WC_NO_BEST_FIT_CHARS with the defaulted flag rejects a character that code page 936 could only
  // approximate; out is appended to only on success, so a false result leaves it untouched.
  int got = ::WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, units.data(), static_cast<int>(units.size()), bytes,
                                  sizeof bytes, nullptr, &defaulted);
  if (got <= 0 || defaulted) return false;
  out.append(bytes, static_cast<size_t>(got));
  return true;
}

std::wstring Widen(std::string_view gbk) {
  std::wstring wide;
  // Each input byte gives at most one unit (a four-byte code gives at most two), so this
  // reservation is never outgrown.
  wide.reserve(gbk.size());
  for (size_t i = 0; i < gbk.size();) {
    auto byte = static_cast<unsigned char>(gbk[i]);
    if (byte < 0x80) {
      wide += static_cast<wchar_t>(byte);
      ++i;
      continue;
    }
    // A four-byte code is tried before a GBK pair, and both before the stray-byte fallback.
    if (std::optional<uint32_t> codePoint = FourByteCodePoint(gbk, i)) {
      wide += Utf16Of(*codePoint);
      i += 4;
      continue;
    }
    if (IsDbcsPairAt(gbk, i)) {
      std::wstring character = WidenGbkCharacter(gbk.substr(i, 2));
      if (!character.empty()) {
        wide += character;
        i += 2;
        continue;
      }
    }
    wide += static_cast<wchar_t>(kStrayByteBase + byte);
    ++i;
  }
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  std::string gbk;
  gbk.reserve(wide.size() * 2);
  for (size_t i = 0; i < wide.size();) {
    wchar_t unit = wide[i];
    if (unit < 0x80) {
      gbk += static_cast<char>(unit);
      ++i;
      continue;
    }
    if (IsStrayByteUnit(unit)) {
      gbk += static_cast<char>(unit - kStrayByteBase);
      ++i;
      continue;
    }
    // A high surrogate with no low one after it, or at the end, is taken alone, and CodePointOf
    // then returns its own value.
    size_t length = IS_HIGH_SURROGATE(unit) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]) ? 2 : 1;
    std::wstring_view character = wide.substr(i, length);
    // A character GBK cannot hold travels as its four-byte code, as on Linux.
    if (!NarrowGbkCharacter(character, gbk)) gbk += FourByteCode(CodePointOf(character));
    i += length;
  }
  return gbk;
}

std::wstring Utf16Of(uint32_t codePoint) {
  if (codePoint < 0x10000) return std::wstring(1, static_cast<wchar_t>(codePoint));
  codePoint -= 0x10000;
  // For 0x1F600: 0xF600 after the subtraction, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 =
  // 0xDE00.
  return {static_cast<wchar_t>(0xD800 + (codePoint >> 10)), static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF))};
}

uint32_t CodePointOf(std::wstring_view character) {
  if (character.size() == 2) return 0x10000 + ((uint32_t(character[0]) - 0xD800) << 10) + (uint32_t(character[1]) - 0xDC00);
  return static_cast<uint32_t>(character[0]);
}

std::wstring WidenUtf8(std::string_view utf8) {
  // The sizing call fails on zero input bytes, hence the early return; the first call measures and
  // the second fills.
  if (utf8.empty()) return {};
  int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string NarrowToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
  return utf8;
}

std::wstring SystemPath(std::string_view internalPath) {
  std::wstring wide = Widen(internalPath);
  // Short paths and ones already starting with "\\" (UNC or \\?\) are passed as they are.
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\")) return wide;
  // The \\?\ form takes only full paths with "\" separators.
  DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  full.resize(length);
  // A UNC path "\\server\share" keeps one of its backslashes and becomes "\\?\UNC\server\share".
  return full.starts_with(L"\\\\") ? L"\\\\?\\UNC" + full.substr(1) : L"\\\\?\\" + full;
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOSYS;
    // Any Win32 error not listed comes out as EIO.
    default:
      return EIO;
  }
}

// Lets a bool result read "call() || FailWithLastError()": false with errno set whenever the call
// fails.
bool FailWithLastError() {
  errno = ErrnoOf(::GetLastError());
  return false;
}

HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

int DescriptorFor(HANDLE handle) {
  int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  // The handle is closed here on failure, so a caller such as TFileStream has nothing left to
  // close and only reports EMFILE.
  if (descriptor < 0) ::CloseHandle(handle);
  return descriptor;
}

DWORD AttributesOf(std::string_view internalPath) {
  return ::GetFileAttributesW(SystemPath(internalPath).c_str());
}

}  // namespace platform::win32
