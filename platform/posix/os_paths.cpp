/*
 * Gives the current directory in internal form, or "\" when getcwd fails; no path counts as
 * unstorable here.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <climits>

namespace platform {

std::string GetCurrentDir() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "\\";
  return FromOsPath(buffer);
}

std::string UnstorablePathReason(std::string_view) { return {}; }

}  // namespace platform
