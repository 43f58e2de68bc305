// Drive queries. Linux has no drive letters: no root is a removable drive
// and no volume has a label, so multi-disk sets are never detected here.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

bool IsRemovableDrive(const std::string& root);
std::string VolumeLabel(const std::string& root);

// The bytes an ordinary user may still write on the file system that holds
// path (internal form): the blocks kept for the superuser do not count.
// -1 when that cannot be told (the path does not exist).
int64_t DiskFree(const std::string& path);

}  // namespace platform
