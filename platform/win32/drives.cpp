// Drives on Windows: the system's drive types, volume labels and free space.
#include "platform/drives.h"

#include <algorithm>

#include "platform/win32/wide.h"

namespace platform {

namespace {

constexpr size_t kLongestLabel = 13;

}  // namespace

bool IsRemovableDrive(const std::string& root) {
  UINT type = ::GetDriveTypeW(win32::Widen(root).c_str());
  return type == DRIVE_REMOVABLE || type == DRIVE_CDROM;
}

std::string VolumeLabel(const std::string& root) {
  wchar_t label[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationW(win32::Widen(root).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr,
                               0))
    return {};
  std::wstring_view text = label;
  return win32::Narrow(text.substr(0, std::min(text.size(), kLongestLabel)));
}

// The bytes this user may still write: quotas count, as the blocks kept for
// the superuser do on Linux.
int64_t DiskFree(const std::string& path) {
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(win32::SystemPath(path).c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(available.QuadPart);
}

}  // namespace platform
