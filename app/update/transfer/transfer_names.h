// The rules the transfer worker applies to the names of the update
// archives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// A name that can become part of a local path under UpdateFileDir and of an
// FTP command: not empty, not starting with "." (so neither "." nor ".."
// nor the updater's own folder), without "\", "/", ":" or a control byte
// (below 0x20). A GBK character whose second byte is 0x5C holds no "\";
// a lead byte before anything that cannot be a second byte hides nothing.
bool IsPlainFileName(std::string_view name);

// Why a name of UploadList must be neither read nor sent: it is absolute,
// it leads outside the installation directory installDir (InstallDir), or
// it holds a control byte; empty when it may be uploaded.
std::string UploadRefusal(std::string_view name, const std::string& installDir);

// Whether a line of the server's name listing equals name, ignoring letter
// case.
bool ListingHas(const std::vector<std::string>& listing, std::string_view name);

// What downloadsuc gets for an archive: the part of its name before the
// first "."; the empty text when the name has no ".".
std::string ArchiveStem(std::string_view name);

}  // namespace app
