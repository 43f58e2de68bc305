// Text inside the program is 8-bit GBK (code page 936); the system speaks
// UTF-8. These are the only conversions between the two.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// GBK bytes to UTF-8. Bytes that are not valid GBK are kept as they are.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK. A character GBK cannot hold (or an invalid sequence) keeps
// its bytes. ok, when given, says whether every character converted.
std::string Utf8ToGbk(std::string_view utf8, bool* ok = nullptr);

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
