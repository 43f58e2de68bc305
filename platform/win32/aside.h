// Replacing a file that is in use. Windows refuses to delete or replace a
// running program or a loaded library, but lets it be renamed: such a file
// is moved aside to a hidden name in its folder, and removed as soon as it
// can be (at once when nothing holds it any more, else by the next
// replacement in that folder or when the system restarts).
#pragma once

#include <string>

namespace platform::win32 {

// Moves the file path (a system path) aside; false when even that fails.
bool MoveAside(const std::wstring& path);

// True for the errors of a file that is in use rather than protected.
bool IsInUseError(unsigned long error);

}  // namespace platform::win32
