// GBK and UTF-8 on Windows, character by character through UTF-16, with
// code page 936 named explicitly, so the system's own ANSI code page does
// not matter. As on Linux, a byte that begins no character of the source
// keeps its value, and a character GBK cannot hold keeps its UTF-8 bytes.
#include "platform/encoding.h"

#include "platform/win32/wide.h"

namespace platform {

namespace {

// The length of the UTF-8 character that text[at] begins, by its lead
// byte alone; 0 for a byte that begins none.
size_t Utf8LengthAt(std::string_view text, size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  return at + length <= text.size() ? length : 0;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  std::string utf8;
  utf8.reserve(gbk.size() * 3 / 2);
  for (size_t i = 0; i < gbk.size();) {
    std::wstring character;
    if (static_cast<unsigned char>(gbk[i]) >= 0x80 && IsDbcsPairAt(gbk, i))
      character = win32::WidenGbkCharacter(gbk.substr(i, 2));
    if (character.empty()) {
      utf8 += gbk[i++];
      continue;
    }
    utf8 += win32::NarrowToUtf8(character);
    i += 2;
  }
  return utf8;
}

std::string Utf8ToGbk(std::string_view utf8, bool* ok) {
  std::string gbk;
  gbk.reserve(utf8.size());
  bool all = true;
  for (size_t i = 0; i < utf8.size();) {
    size_t length = Utf8LengthAt(utf8, i);
    if (length == 1) {
      gbk += utf8[i++];
      continue;
    }
    std::string_view bytes = utf8.substr(i, length);
    wchar_t units[2];
    int count = length == 0 ? 0
                            : ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                    static_cast<int>(length), units, 2);
    if (count <= 0) {
      all = false;
      gbk += utf8[i++];
      continue;
    }
    if (!win32::NarrowGbkCharacter(std::wstring_view(units, static_cast<size_t>(count)), gbk)) {
      all = false;
      gbk += bytes;
    }
    i += length;
  }
  if (ok) *ok = all;
  return gbk;
}

}  // namespace platform
