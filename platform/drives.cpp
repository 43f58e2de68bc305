/*
 * Linux drive queries: no removable roots and no labels, and free space comes from statvfs.
 */
#include "platform/drives.h"

#include <sys/statvfs.h>

#include "platform/paths.h"

namespace platform {

bool IsRemovableDrive(const std::string&) { return false; }

std::string VolumeLabel(const std::string&) { return {}; }

int64_t DiskFree(const std::string& path) {
  struct statvfs status {};
  if (::statvfs(ToOsPath(path).c_str(), &status) != 0) return -1;
  // Free blocks open to unprivileged users, times the fragment size they are counted in.
  return static_cast<int64_t>(status.f_bavail) * static_cast<int64_t>(status.f_frsize);
}

}  // namespace platform
