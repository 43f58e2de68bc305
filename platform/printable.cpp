#include "platform/printable.h"

#include <cstdint>
#include <cstdio>

#include "platform/encoding.h"

namespace platform {

namespace {

constexpr uint32_t kFirstPrintable = 0x20;
constexpr uint32_t kDelete = 0x7F;
constexpr uint32_t kLastC1Control = 0x9F;

// The length of the well-formed UTF-8 character at text[at] and its code
// point; 0 when the bytes there form none (stray, overlong, surrogate, cut).
size_t CharacterAt(const std::string& text, size_t at, uint32_t& code) {
  auto lead = static_cast<unsigned char>(text[at]);
  size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  code = length == 1 ? lead : lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(uint32_t code) { return code < kFirstPrintable || (code >= kDelete && code <= kLastC1Control); }

}  // namespace

std::string Printable(const std::string& utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  size_t at = 0;
  while (at < utf8.size()) {
    uint32_t code = 0;
    size_t length = CharacterAt(utf8, at, code);
    if (length != 0 && !IsControl(code)) {
      shown.append(utf8, at, length);
      at += length;
      continue;
    }
    // A control character goes out whole as escapes, a stray byte alone.
    for (size_t end = at + (length == 0 ? 1 : length); at < end; ++at) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(utf8[at]));
      shown += escaped;
    }
  }
  return shown;
}

std::string PrintableGbk(const std::string& gbk) { return Printable(GbkToUtf8(gbk)); }

}  // namespace platform
