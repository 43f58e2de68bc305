#include "zip/containers/utilities.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/date_time.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zip {

int64_t Min64(int64_t a, int64_t b) { return a < b ? a : b; }

int64_t Max64(int64_t a, int64_t b) { return a > b ? a : b; }

int PercentOf(int64_t part, int64_t whole) {
  if (whole <= 0) return 0;
  // nearbyint rounds in the default mode, to nearest with halves to even.
  double percent = std::nearbyint(static_cast<double>(part) * 100.0 / static_cast<double>(whole));
  return static_cast<int>(std::clamp(percent, static_cast<double>(INT_MIN), 100.0));
}

void SlashToBackslash(std::string& text) {
  // "/" is never the second byte of a GBK character, so a plain scan is safe.
  for (char& c : text) {
    if (c == '\0') break;
    if (c == '/') c = '\\';
  }
}

std::string RightStr(std::string_view text, int n) {
  if (n <= 0) return {};
  size_t keep = std::min(text.size(), static_cast<size_t>(n));
  return std::string(text.substr(text.size() - keep));
}

std::string LeftStr(std::string_view text, int n) {
  if (n <= 0) return {};
  return std::string(text.substr(0, static_cast<size_t>(n)));
}

// Archives from broken tools carry impossible dates (day 0, hour 31); the
// file system would refuse them, so each field is clamped to its range. A
// valid value comes back bit for bit, including its odd-second rounding.
uint32_t FixDosDateTime(uint32_t value) {
  platform::DosDateTimeFields fields = platform::SplitDosDateTime(value);
  auto& [year, month, day, hour, minute, second] = fields;
  bool clamped = false;
  auto atMost = [&clamped](int& field, int limit) {
    if (field > limit) {
      field = limit;
      clamped = true;
    }
  };
  auto atLeast = [&clamped](int& field, int limit) {
    if (field < limit) {
      field = limit;
      clamped = true;
    }
  };
  atMost(hour, 23);
  atMost(minute, 59);
  atMost(second, 59);
  atMost(year, 2099);
  atLeast(year, 1980);  // cannot happen with 7 bits of years; kept for clarity
  atMost(month, 12);
  atLeast(month, 1);
  atMost(day, 31);
  atLeast(day, 1);
  if (!clamped) return value;
  return platform::PackDosDateTime(fields);
}

std::vector<std::string> ForceDirs(const std::string& path) {
  // Walk up to the first level that exists, then create downwards. Paths of
  // two characters or fewer are a root ("\", "C:") or too short to be a
  // directory of their own.
  std::vector<std::string> missing;
  std::string level = platform::ExcludeTrailingBackslash(path);
  while (level.size() > 2 && !platform::DirectoryExists(level)) {
    missing.push_back(level);
    std::string parent = platform::ExcludeTrailingBackslash(platform::ExtractFilePath(level));
    if (parent == level) break;
    level = parent;
  }
  // A level that cannot be created is left to the caller, who finds out
  // when it opens a file there and reports that with the file's name.
  std::vector<std::string> created;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (platform::CreateDir(*it)) created.push_back(*it);
  return created;
}

bool IsRemovableDrive(const std::string& root) { return platform::IsRemovableDrive(root); }

std::string VolumeLabel(const std::string& root) { return LeftStr(platform::VolumeLabel(root), 13); }

}  // namespace zip
