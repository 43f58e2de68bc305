// Text inside the program is 8-bit GBK (code page 936); the system speaks
// UTF-8. These are the only conversions between the two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A character GBK cannot hold is carried inside the program as a
// four-byte code in the shape of GB18030's (lead byte, digit, lead byte,
// digit), which no GBK text contains and no scan for separators can split;
// these two conversions make and read those codes, so that such a
// character reaches the system exactly as it came (encoding.cpp tells how
// the codes are numbered).

// GBK bytes to UTF-8, four-byte codes to their characters. Bytes that are
// not valid GBK are kept as they are.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK; a character GBK cannot hold becomes its four-byte code, and
// a byte that begins no UTF-8 character keeps its value. ok, when given,
// says whether the text was UTF-8 throughout.
std::string Utf8ToGbk(std::string_view utf8, bool* ok = nullptr);

// The UTF-8 character at text[at] (at < text.size()); length 0 when the
// bytes there are no well-formed UTF-8 character.
struct Utf8Character {
  uint32_t codePoint;
  size_t length;
};
Utf8Character NextUtf8Character(std::string_view text, size_t at);
// Whether text is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);

// True when the byte starts a double-byte character of the ANSI code page.
constexpr bool IsDbcsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// True when the byte can be the second byte of a double-byte character.
// Separators ("/", ":") and control bytes never are, so a lead byte cannot
// hide them.
constexpr bool IsDbcsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// True when text[i] and text[i + 1] form one double-byte character: every
// scan of names steps over both bytes then, and looks at each byte alone
// otherwise.
constexpr bool IsDbcsPairAt(std::string_view text, size_t i) {
  return i + 1 < text.size() && IsDbcsLeadByte(static_cast<unsigned char>(text[i])) &&
         IsDbcsTrailByte(static_cast<unsigned char>(text[i + 1]));
}

// Index of the last byte of text that is one of delimiters and not the
// second byte of a double-byte character; npos when there is none.
size_t LastDelimiter(std::string_view delimiters, std::string_view text);

// The OEM to ANSI code-page conversion of entry names. Both code pages are
// 936 on this product's systems, so the default is the identity; a build for
// another system installs its own conversion.
using CodePageConversion = void (*)(std::string& text);
void SetOemToAnsiConversion(CodePageConversion conversion);
void OemToAnsi(std::string& text);

}  // namespace platform
