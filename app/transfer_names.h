// The rules the transfer worker applies to the names of the update
// archives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// A name that can become part of a local path under UpdateFileDir: not
// empty, not "." or "..", and without "\", "/" or ":". A GBK character whose
// second byte is 0x5C holds no "\" (the name is read character by
// character).
bool IsPlainFileName(std::string_view name);

// Whether a line of the server's name listing equals name, ignoring letter
// case.
bool ListingHas(const std::vector<std::string>& listing, std::string_view name);

// What downloadsuc gets for an archive: the part of its name before the
// first "."; the empty text when the name has no ".".
std::string ArchiveStem(std::string_view name);

}  // namespace app
