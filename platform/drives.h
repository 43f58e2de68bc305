// Drive queries. Linux has no drive letters: no root is a removable drive
// and no volume has a label, so multi-disk sets are never detected here.
#pragma once

#include <string>

namespace platform {

bool IsRemovableDrive(const std::string& root);
std::string VolumeLabel(const std::string& root);

}  // namespace platform
