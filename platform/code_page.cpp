/*
 * Finds the last delimiter byte in text that may hold double-byte characters, and keeps a
 * process-wide OEM-to-ANSI conversion hook; OemToAnsi applies the hook when one is set and
 * otherwise leaves the text unchanged.
 */
#include "platform/encoding.h"

namespace platform {

size_t LastDelimiter(std::string_view delimiters, std::string_view text) {
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (IsDbcsPairAt(text, i)) {
      ++i;  // the second byte of a double-byte character is never a delimiter
      continue;
    }
    if (delimiters.find(static_cast<char>(byte)) != std::string_view::npos) found = i;
  }
  return found;
}

namespace {
CodePageConversion oemToAnsi = nullptr;
}

void SetOemToAnsiConversion(CodePageConversion conversion) { oemToAnsi = conversion; }

void OemToAnsi(std::string& text) {
  if (oemToAnsi) oemToAnsi(text);
}

}  // namespace platform
