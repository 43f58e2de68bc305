/*
 * Applies the rules for archive names: whether one stays a single path component, whether the
 * server's listing holds it (letter case ignored), and its stem before the first dot.
 */
#include "app/transfer_names.h"

#include <algorithm>

#include "platform/encoding.h"
#include "platform/text.h"

namespace app {

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(name[i]);
    // A lead byte in the last position has no trail byte, so it is checked as a byte of its own.
    if (platform::IsDbcsLeadByte(byte) && i + 1 < name.size()) {
      ++i;  // the trail byte belongs to the character
      continue;
    }
    if (byte == '\\' || byte == '/' || byte == ':') return false;
  }
  return true;
}

bool ListingHas(const std::vector<std::string>& listing, std::string_view name) {
  return std::any_of(listing.begin(), listing.end(),
                     [name](const std::string& line) { return platform::AnsiSameText(line, name); });
}

std::string ArchiveStem(std::string_view name) {
  // Example: "patch1.tar.gz" gives "patch1".
  size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

}  // namespace app
