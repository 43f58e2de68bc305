#include "platform/drives.h"

namespace platform {

bool IsRemovableDrive(const std::string&) { return false; }

std::string VolumeLabel(const std::string&) { return {}; }

}  // namespace platform
