// The newest signature time of the archives installed so far, kept in the
// updater's own folder as "signed-time" (decimal seconds since 1970 and a
// line break). Archives cannot write there (no entry may land in
// UpdateFileDir), so it is the floor below which a signed archive is an
// old one replayed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// The file, for UpdateFileDir (internal paths).
std::string SignedTimePath(const std::string& updateFileDir);

// The time kept; nothing when the file is missing or unreadable, with why
// in why.
std::optional<int64_t> ReadSignedTime(const std::string& updateFileDir, std::string& why);

// Keeps seconds in one step (the old value or the new one, never a part);
// false when it cannot be written.
bool WriteSignedTime(const std::string& updateFileDir, int64_t seconds);

}  // namespace app
