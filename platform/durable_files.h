// File operations whose order must survive a power cut: a second name for a
// file, a rename over an existing name, an append made durable, and the
// flush of a directory's entries. Names are internal paths (GBK, "\").
// The general file calls are in platform/files.h.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Gives the file existing a second name; a symbolic link is linked itself.
// Where the file system has no hard links (or the names lie on different
// file systems) the file is copied instead, its bits and times with it.
bool KeepSecondName(const std::string& existing, const std::string& newName);

// Appends bytes to the file (created when missing) and flushes it to disk
// before returning.
bool AppendDurably(const std::string& name, const std::string& bytes);

// Gives the file name the content bytes in one step: a new file beside it
// (a name of CreateUniqueFile's) is written, flushed and renamed over it, so
// that a reader finds the old content or the new one, never a part. False
// when that fails; name is then as it was.
bool ReplaceDurably(const std::string& name, const std::string& bytes);

// Flushes a file or a directory (its entries: names created, renamed or
// removed in it) to disk.
bool SyncToDisk(const std::string& name);

}  // namespace platform
