// Where the updater works: the installation directory it was started in and
// the folder of downloaded archives under it (internal paths, ending in "\").
#pragma once

#include <string>

namespace app {

// The current directory with "\" appended (the root gives two of them, and
// the paths built from it are used as they are).
inline std::string InstallDirOf(const std::string& currentDir) { return currentDir + "\\"; }
inline std::string UpdateFileDirOf(const std::string& installDir) { return installDir + "updatefile\\"; }

}  // namespace app
