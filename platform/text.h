// Letter case of 8-bit GBK text. Only the ASCII letters have case; the
// second byte of a double-byte character is never folded, so two different
// Chinese characters never compare equal.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
// <0, 0 or >0 as a sorts before, equal to or after b, ignoring case.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// A text as one line of a record file: "\\" for a backslash, "\r", "\n"
// and "\t" for CR, LF and tab (the backslash is doubled, so that a path such
// as "data\new.txt" cannot be read back as a line break).
std::string EscapeAsLine(std::string_view text);

}  // namespace platform
