// The levels of a folder path, and those of them that do not exist yet: on
// top of the file calls, the same on every system.
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

std::vector<std::string> FolderLevels(const std::string& path, size_t floorLength) {
  std::vector<std::string> levels;
  std::string level = ExcludeTrailingBackslash(path);
  while (level.size() > floorLength) {
    levels.push_back(level);
    std::string parent = ExcludeTrailingBackslash(ExtractFilePath(level));
    if (parent == level) break;  // nothing above it to take off
    level = std::move(parent);
  }
  return levels;
}

std::vector<std::string> MissingFolders(const std::string& path, size_t floorLength) {
  std::vector<std::string> missing;
  for (std::string& level : FolderLevels(path, floorLength)) {
    if (KindOf(level) != PathKind::kNone) break;
    missing.insert(missing.begin(), std::move(level));
  }
  return missing;
}

}  // namespace platform
