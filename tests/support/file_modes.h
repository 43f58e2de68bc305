// The permission bits (with setuid, setgid and sticky) of a file as the
// system keeps them, following a symbolic link; -1 when there is nothing.
#pragma once

#include <sys/stat.h>

#include <string>

namespace testing_support {

inline int ModeOf(const std::string& osPath) {
  struct stat info {};
  return ::stat(osPath.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

}  // namespace testing_support
