// The boundary between the program's text (8-bit GBK, code page 936) and
// the wide-character (UTF-16) Win32 API, and what every Win32 file of the
// platform layer shares: system paths, error numbers, owned handles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/windows_api.h"

namespace platform::win32 {

// GBK to UTF-16 and back, through code page 936 whatever the system's ANSI
// code page is. Bytes that are no GBK character map to U+F8xx in the
// private use area and back, so nothing of a name is lost (a UTF-16 text
// that is not well-formed keeps its units the same way). A character GBK
// cannot hold is its four-byte code inside the program, and the character
// itself outside.
std::wstring Widen(std::string_view gbk);
std::string Narrow(std::wstring_view wide);

// One character: the UTF-16 of a GBK character (one byte, or a lead byte
// and its trail byte), empty when the bytes form none; the GBK bytes of a
// UTF-16 character (one unit or a surrogate pair) appended to out, false
// when code page 936 has none for it.
std::wstring WidenGbkCharacter(std::string_view bytes);
bool NarrowGbkCharacter(std::wstring_view units, std::string& out);

// One code point as UTF-16 (a unit, or a surrogate pair), and back from
// one character (a lone surrogate stays its own value).
std::wstring Utf16Of(uint32_t codePoint);
uint32_t CodePointOf(std::wstring_view character);

// UTF-8 to UTF-16 and back; bytes that are no UTF-8 become U+FFFD.
std::wstring WidenUtf8(std::string_view utf8);
std::string NarrowToUtf8(std::wstring_view wide);

// An internal path (GBK, "\") as the wide API takes it. A path of
// MAX_PATH characters or more is made absolute and given the \\?\ form,
// which lifts the limit (and turns off the API's own clean-up of "." and
// "..", which ExpandFileName has done for the paths the engine makes).
std::wstring SystemPath(std::string_view internalPath);

// The C library's error number closest to a Win32 error, so that callers
// on every system see the same numbers and texts.
int ErrnoOf(DWORD error);
// Sets errno from GetLastError() and returns false, for the bool results.
bool FailWithLastError();

// A kernel handle closed when the object goes.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void Close() {
    if (Valid()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The interface names open files by C library descriptors, as on POSIX;
// on Windows a descriptor wraps a kernel handle.
HANDLE HandleOf(int descriptor);
// Wraps handle in a new descriptor that owns it; -1 (handle closed) when
// none is left.
int DescriptorFor(HANDLE handle);

// The attributes of a name, without following a reparse point at its end;
// INVALID_FILE_ATTRIBUTES when it does not exist.
DWORD AttributesOf(std::string_view internalPath);

}  // namespace platform::win32
