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

}  // namespace platform
