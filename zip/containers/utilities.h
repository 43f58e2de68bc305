// Small numeric, text and file helpers of the engine. (DOS date-times are
// the platform's: platform/date_time.h.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zip {

int64_t Min64(int64_t a, int64_t b);
int64_t Max64(int64_t a, int64_t b);
// 0 when whole <= 0; else part * 100 / whole rounded half to even, at most 100.
int PercentOf(int64_t part, int64_t whole);

// In place: every "/" before the first NUL byte becomes "\".
void SlashToBackslash(std::string& text);
std::string RightStr(std::string_view text, int n);
std::string LeftStr(std::string_view text, int n);

// Creates every missing level of an internal path; a trailing "\" is
// ignored, paths of 2 characters or fewer are left alone, failures of the
// single steps are ignored. Returns the levels it created, outermost first.
std::vector<std::string> ForceDirs(const std::string& path);

bool IsRemovableDrive(const std::string& root);
std::string VolumeLabel(const std::string& root);  // at most 13 characters

}  // namespace zip
