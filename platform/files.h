// Files and directories by their internal names, with DOS attributes and
// DOS file times: the system's own on Windows (platform/win32/files.cpp),
// mapped onto POSIX on Linux as follows.
//
// Attributes: the DOS read-only bit (1) is "no write bit set" on the file;
// faDirectory (0x10) and faArchive (0x20) describe the kind. An entry made
// on Unix carries its permission bits in the high 16 bits of the 32-bit
// attributes; those bits are applied with execute bits kept, setuid,
// setgid and sticky dropped, and the process's umask taken off, as for any
// file a program creates. Attributes are never applied through a symbolic
// link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace platform {

constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faVolumeID = 0x08;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faArchive = 0x20;

bool FileExists(const std::string& name);       // an existing file that is not a directory
bool DirectoryExists(const std::string& name);  // an existing directory
bool CreateDir(const std::string& name);        // one level; false when it fails
bool RemoveEmptyDir(const std::string& name);
bool DeleteFile(const std::string& name);

// What a name is, without following a symbolic link at its end.
enum class PathKind { kNone, kFile, kDirectory, kSymbolicLink, kOther };
PathKind KindOf(const std::string& name);

// The folders of path that do not exist yet, outermost first: path itself
// (a trailing "\" ignored) and each folder above it, up to the first one
// where something exists. A folder no longer than floorLength characters is
// never one of them: 2 keeps out the roots ("\", "C:"); the length of a
// folder the caller owns keeps out that folder and everything above it.
std::vector<std::string> MissingFolders(const std::string& path, size_t floorLength = 2);
// Every level of path, innermost first: path itself (a trailing "\"
// ignored) and each folder above it that is longer than floorLength.
std::vector<std::string> FolderLevels(const std::string& path, size_t floorLength = 2);

// The names (without the folder) of the entries of a directory.
std::vector<std::string> NamesIn(const std::string& directory);

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& name, std::string& bytes);
// Replaces to (a file or a symbolic link) by from, in one step.
bool RenameFile(const std::string& from, const std::string& to);
// Creates a new empty file of an unused name in directory (internal form,
// ending in "\") and returns its name; EFCreateError when none can be made.
std::string CreateUniqueFile(const std::string& directory);
// Every name CreateUniqueFile gives begins with this (a process killed
// while it wrote such a file leaves it behind).
inline constexpr char kUniqueNamePrefix[] = ".zx~";

// DOS attributes of a file or directory; -1 when it does not exist.
int64_t FileGetAttr(const std::string& name);
// Applies 32-bit attributes (see above); false when the change failed or
// name is a symbolic link.
bool FileSetAttr(const std::string& name, uint32_t attributes);
// The same through an open file. Attributes without Unix permission bits
// start from keptPermissions (the 0777 bits of a file the new one replaces)
// when it is not negative, else from the file's own bits.
bool FileSetAttr(int handle, uint32_t attributes, int keptPermissions = -1);
// The 0777 bits of a regular file (not followed through a symbolic link);
// -1 for anything else.
int FilePermissions(const std::string& name);
// Sets the permission bits of a file as they are (no umask), to put back
// what FilePermissions read.
bool SetPermissionBits(const std::string& name, int32_t bits);

// The file's modification time as a DOS date-time (local time); -1 when the
// file does not exist.
int64_t FileAge(const std::string& name);
// Sets the modification time from a local DOS date-time through an open
// handle; false when the value is no valid date or the change failed.
bool FileSetDate(int handle, uint32_t dosDateTime);
// The last-write time stamp of an open file, exact to the nanosecond as far
// as a date-time holds it.
TDateTime FileTimeStamp(int handle);

}  // namespace platform
