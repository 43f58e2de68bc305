// UTF-8 read and written character by character, the same on every system.
#include "platform/encoding.h"

namespace platform {

namespace {

constexpr uint32_t kLastCodePoint = 0x10FFFF;

}  // namespace

// The length comes from the value's range: 0x4E2D is below 0x10000, so it gives 0xE0|0x4,
// 0x80|0x38 and 0x80|0x2D, which is E4 B8 AD.
std::string Utf8Of(uint32_t codePoint) {
  std::string out;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

// Returns the code point and its byte length, or length 0 for a malformed or truncated sequence;
// at must be below text.size() because the lead byte is read unchecked.
Utf8Character NextUtf8Character(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  // A continuation byte (0x80–0xBF) used as a lead gives length 0.
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return {0, 0};
  // 0x7F >> length keeps the lead's payload bits: 0x07 for four bytes, 0x0F for three and 0x1F for
  // two.
  uint32_t codePoint = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    codePoint = (codePoint << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are no characters.
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[length] || codePoint > kLastCodePoint || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return {0, 0};
  return {codePoint, length};
}

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    Utf8Character character = NextUtf8Character(text, at);
    // Stops at the first malformed sequence; an empty text counts as UTF-8.
    if (character.length == 0) return false;
    at += character.length;
  }
  return true;
}

}  // namespace platform
