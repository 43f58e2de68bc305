// Where an entry is extracted to, and the check that keeps it inside the
// destination directory.
#pragma once

#include <string>

#include "platform/string_list.h"
#include "zip/records/zip_header_info.h"

namespace zip {

struct TDestinationRules {
  TDestinationRules(std::string destDir, bool recreateDirs, const platform::TStringList* relativePaths);

  std::string destDir;  // without a trailing "\"; empty is the root of the current drive
  bool recreateDirs = false;
  const platform::TStringList* relativePaths = nullptr;
  // destDir made a full path once, with a trailing "\" (for an empty destDir
  // the root of the current drive), so that checking an entry needs no
  // look at the current directory.
  std::string fullDestDir;
};

struct TEntryDestination {
  std::string directory;  // ends with "\"
  bool absolute = false;  // the entry's directory was absolute ("\x\" or "C:\x\")
};

// The directory an entry's file (or, for a directory entry, the entry
// itself) goes to.
TEntryDestination DestinationDirectory(const TDestinationRules& rules, const TZipHeaderInfo& entry);

// True when path, the destination directory of a directory entry or the
// destination file of a file entry, lies inside the destination directory.
bool InsideDestination(const TDestinationRules& rules, const TEntryDestination& destination, const std::string& path,
                       bool isDirectory);

// Where an entry is planned to go: for a file entry its file, for a
// directory entry its directory (ending in ""), and whether that stays
// inside the destination directory. The one place that says so for the
// extraction and for whoever prepares for it.
struct TPlannedDestination {
  TEntryDestination destination;
  std::string path;
  bool inside = false;
};
TPlannedDestination PlanDestination(const TDestinationRules& rules, const TZipHeaderInfo& entry);

}  // namespace zip
