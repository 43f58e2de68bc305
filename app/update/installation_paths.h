// Where the updater works: the installation directory it was started in, the
// folder of downloaded archives under it, and the updater's own folder inside
// that (internal paths, ending in "\").
#pragma once

#include <string>

namespace app {

// The current directory with "\" appended (the root gives two of them, and
// the paths built from it are used as they are).
inline std::string InstallDirOf(const std::string& currentDir) { return currentDir + "\\"; }
inline std::string UpdateFileDirOf(const std::string& installDir) { return installDir + "updatefile\\"; }

// Everything the updater keeps for itself: the installation journal, the
// run lock. Out of reach of the file server (an archive name never starts
// with ".") and of archives (no entry may land in UpdateFileDir).
inline std::string UpdaterDirOf(const std::string& updateFileDir) { return updateFileDir + ".updater\\"; }

// Makes UpdateFileDir and the updater's folder in it where they are
// missing; false when one cannot be made.
bool MakeUpdaterDir(const std::string& updateFileDir);

}  // namespace app
