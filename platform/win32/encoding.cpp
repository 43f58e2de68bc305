// GBK and UTF-8 on Windows: both through UTF-16, with code page 936 named
// explicitly, so the system's own ANSI code page does not matter.
#include "platform/encoding.h"

#include "platform/win32/wide.h"

namespace platform {

std::string GbkToUtf8(std::string_view gbk) { return win32::NarrowToUtf8(win32::Widen(gbk)); }

std::string Utf8ToGbk(std::string_view utf8, bool* ok) {
  std::wstring wide = win32::WidenUtf8(utf8);
  std::string gbk = win32::Narrow(wide);
  if (ok) *ok = win32::Widen(gbk) == wide && wide.find(L'\xFFFD') == std::wstring::npos;
  return gbk;
}

}  // namespace platform
