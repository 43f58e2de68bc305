#include "app/update/transfer/transfer_names.h"

#include <algorithm>

#include "platform/encoding.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "zip/containers/utilities.h"

namespace app {

bool IsPlainFileName(std::string_view name) {
  // A leading "." covers "." and "..", and keeps every name apart from the
  // updater's own folder in UpdateFileDir.
  if (name.empty() || name.front() == '.') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (platform::IsDbcsPairAt(name, i)) {
      ++i;  // the second byte belongs to the character
      continue;
    }
    unsigned char byte = static_cast<unsigned char>(name[i]);
    // A control byte would end the FTP command line early or start another.
    if (byte < 0x20 || byte == '\\' || byte == '/' || byte == ':') return false;
  }
  return true;
}

std::string UploadRefusal(std::string_view name, const std::string& installDir) {
  if (name.empty()) return "the name is empty";
  if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return "the name holds a control byte";
  if (platform::IsAbsolutePath(name) || name.front() == '\\' || name.front() == '/')
    return "the name is an absolute path";
  // Resolved the way the file system resolves "." and "..", with either
  // separator.
  std::string root = platform::IncludeTrailingBackslash(platform::ExpandFileName(installDir));
  std::string relative(name);
  zip::SlashToBackslash(relative);
  std::string full = platform::ExpandFileName(installDir + relative);
  if (full.size() <= root.size() || !full.starts_with(root)) return "the name leads outside the installation";
  return std::string();
}

bool ListingHas(const std::vector<std::string>& listing, std::string_view name) {
  return std::any_of(listing.begin(), listing.end(),
                     [name](const std::string& line) { return platform::AnsiSameText(line, name); });
}

std::string ArchiveStem(std::string_view name) {
  size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

}  // namespace app
