// Internal paths are GBK strings with "\" separators (the root is "\", an
// installation directory ends in "\"). The OS sees UTF-8 with "/".
// Internal paths on Linux carry no drive letter, but a name like "C:\x" is
// still understood: its "C:" counts as the root of a drive.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// "\opt\app\a.txt" (GBK) -> "/opt/app/a.txt" (UTF-8). A "\" that is the
// second byte of a double-byte character stays part of that character.
std::string ToOsPath(std::string_view internalPath);
// The other way: UTF-8 with "/" -> GBK with "\".
std::string FromOsPath(std::string_view osPath);

// The process's current directory in the internal form ("\" for the root).
std::string GetCurrentDir();

// Everything up to and including the last "\", or the ":" of a drive
// letter at the start (double-byte aware). Any other ":" is part of a name.
std::string ExtractFilePath(std::string_view path);
// What follows the last "\", or the ":" of a drive letter at the start.
std::string ExtractFileName(std::string_view path);
// The extension of the file-name part, with its dot; empty when none.
std::string ExtractFileExt(std::string_view path);
// The path with its extension replaced (ext includes the dot).
std::string ChangeFileExt(std::string_view path, std::string_view ext);

std::string IncludeTrailingBackslash(std::string_view path);
std::string ExcludeTrailingBackslash(std::string_view path);

// True for "X:..." with X a letter from A to Z in either case: the one test
// of a drive in a path.
bool HasDriveLetter(std::string_view path);
// True for "X:\...": a drive letter and the root of its drive, the only
// form in which a name from an archive names a drive ("c:a.txt" is a file
// name holding a colon).
bool HasDriveRoot(std::string_view path);
// True for "\..." and for "X:..." (a drive letter).
bool IsAbsolutePath(std::string_view path);

// A full path: relative paths are taken from the current directory, "." and
// ".." are resolved (".." never climbs above the root or a drive), repeated
// separators collapse. A trailing "\" is kept.
std::string ExpandFileName(std::string_view path);

}  // namespace platform
