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

std::vector<std::string> ForceDirs(const std::string& path) {
  // A level that cannot be created is left to the caller, who finds out
  // when it opens a file there and reports that with the file's name.
  std::vector<std::string> created;
  for (const std::string& level : platform::MissingFolders(path))
    if (platform::CreateDir(level)) created.push_back(level);
  return created;
}

bool IsRemovableDrive(const std::string& root) { return platform::IsRemovableDrive(root); }

std::string VolumeLabel(const std::string& root) { return LeftStr(platform::VolumeLabel(root), 13); }

}  // namespace zip
