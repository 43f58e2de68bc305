// Starting another program, the way a desktop opens an executable file:
// detached, in the caller's current directory, not waited for.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The internal path of the file in directory whose name equals name when
// ASCII letter case is ignored. Linux names are case-sensitive while the
// product's names are not, so "corvane.exe" must still find "Corvane.exe".
// An exact match wins; among other matches the first in byte order.
// Nothing when there is no such file.
std::optional<std::string> FindFileIgnoringCase(const std::string& directory, const std::string& name);

// Starts the executable file at path (internal form) with no arguments, in
// its own session, inheriting the current directory. The caller does not
// wait for it and it is never left as a zombie. False when the process
// could not be created; a file that cannot be executed is not detected here
// (the detached child fails on its own).
bool StartDetached(const std::string& path);

}  // namespace platform
