// GBK and UTF-8 on Windows, character by character through UTF-16, with
// code page 936 named explicitly, so the system's own ANSI code page does
// not matter. As on Linux, a byte that begins no character of the source
// keeps its value, and a character GBK cannot hold travels as its
// four-byte code.
#include "platform/encoding.h"

#include "platform/four_byte_codes.h"
#include "platform/win32/wide.h"

namespace platform {

std::string GbkToUtf8(std::string_view gbk) {
  std::string utf8;
  utf8.reserve(gbk.size() * 3 / 2);
  for (size_t i = 0; i < gbk.size();) {
    if (std::optional<uint32_t> codePoint = FourByteCodePoint(gbk, i)) {
      utf8 += Utf8Of(*codePoint);
      i += 4;
      continue;
    }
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
  bool wellFormed = true;
  for (size_t i = 0; i < utf8.size();) {
    Utf8Character character = NextUtf8Character(utf8, i);
    if (character.length <= 1) {
      wellFormed = wellFormed && character.length == 1;
      gbk += utf8[i++];
      continue;
    }
    if (!win32::NarrowGbkCharacter(win32::Utf16Of(character.codePoint), gbk)) gbk += FourByteCode(character.codePoint);
    i += character.length;
  }
  if (ok) *ok = wellFormed;
  return gbk;
}

}  // namespace platform
