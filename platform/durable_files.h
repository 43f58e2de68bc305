// File operations whose order must survive a power cut: a second name for a
// file, a rename over an existing name, an append made durable, and the
// flush of a directory's entries. Names are internal paths (GBK, "\").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What a name is, without following a symbolic link at its end.
enum class PathKind { kNone, kFile, kDirectory, kSymbolicLink, kOther };
PathKind KindOf(const std::string& name);

// Sets the permission bits of a file as they are (no umask), to put back
// what platform::FilePermissions read.
bool SetPermissionBits(const std::string& name, int32_t bits);

// Gives the file existing a second name; a symbolic link is linked itself.
// Where the file system has no hard links (or the names lie on different
// file systems) the file is copied instead, its bits and times with it.
bool KeepSecondName(const std::string& existing, const std::string& newName);

// Removes an empty directory.
bool RemoveEmptyDir(const std::string& name);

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

// The names (without the folder) of the entries of a directory.
std::vector<std::string> NamesIn(const std::string& directory);

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& name, std::string& bytes);

}  // namespace platform
