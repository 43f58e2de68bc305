/*
 * Makes UpdateFileDir first and then the updater's folder inside it, so the parent exists before
 * its child is created.
 */
#include "app/update/installation_paths.h"

#include "platform/files.h"

namespace app {

bool MakeUpdaterDir(const std::string& updateFileDir) {
  for (const std::string& folder : {updateFileDir, UpdaterDirOf(updateFileDir)})
    if (!platform::DirectoryExists(folder) && !platform::CreateDir(folder)) return false;
  return true;
}

}  // namespace app
