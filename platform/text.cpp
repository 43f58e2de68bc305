/*
 * Case folding and escaping for 8-bit GBK text. FoldCase copies the text and changes only ASCII
 * letters, stepping over both bytes of each double-byte pair that IsDbcsPairAt reports. The
 * comparisons fold both sides to upper case and then compare bytes.
 */
#include "platform/text.h"

#include "platform/encoding.h"

namespace platform {

namespace {

std::string FoldCase(std::string_view text, bool toUpper) {
  std::string result(text);
  for (size_t i = 0; i < result.size(); ++i) {
    auto byte = static_cast<unsigned char>(result[i]);
    // A pair's second byte may lie in the ASCII letter range; skipping it keeps a Chinese
    // character unchanged.
    if (IsDbcsPairAt(result, i)) {
      ++i;
      continue;
    }
    if (toUpper && byte >= 'a' && byte <= 'z') result[i] = static_cast<char>(byte - 32);
    if (!toUpper && byte >= 'A' && byte <= 'Z') result[i] = static_cast<char>(byte + 32);
  }
  return result;
}

}  // namespace

std::string AnsiUpperCase(std::string_view text) { return FoldCase(text, true); }

std::string AnsiLowerCase(std::string_view text) { return FoldCase(text, false); }

int AnsiCompareText(std::string_view a, std::string_view b) {
  std::string upperA = AnsiUpperCase(a);
  std::string upperB = AnsiUpperCase(b);
  int c = upperA.compare(upperB);
  // Clamped to -1, 0 or 1 because string::compare promises only a sign.
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool AnsiSameText(std::string_view a, std::string_view b) {
  // Folding keeps the length, so different sizes settle inequality without folding.
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

std::string EscapeAsLine(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\r': escaped += "\\r"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace platform
