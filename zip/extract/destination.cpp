#include "zip/extract/destination.h"

#include "platform/paths.h"
#include "platform/text.h"

namespace zip {

TDestinationRules::TDestinationRules(std::string dest, bool recreate, const platform::TStringList* relative)
    : destDir(std::move(dest)), recreateDirs(recreate), relativePaths(relative) {
  if (destDir.empty()) {
    std::string current = platform::ExpandFileName(platform::GetCurrentDir());
    fullDestDir = platform::HasDriveLetter(current) ? current.substr(0, 3) : "\\";
  } else {
    fullDestDir = platform::IncludeTrailingBackslash(platform::ExpandFileName(destDir));
  }
}

/*
 * An entry keeps its stored directory under the destination when
 * RecreateDirs is set, less the first RelativePathList prefix that matches
 * (ignoring case).  A directory that names a root is put under the
 * destination as well: "\data\" becomes DestDir\data\, "D:\x\" DestDir\x\.
 * Only with an empty destination does an absolute directory stay itself,
 * and the containment check then refuses it.
 */
TEntryDestination DestinationDirectory(const TDestinationRules& rules, const TZipHeaderInfo& entry) {
  TEntryDestination result;
  if (!rules.recreateDirs || entry.Directory().empty()) {
    result.directory = rules.destDir + "\\";
    return result;
  }
  std::string p = entry.Directory();
  if (rules.relativePaths != nullptr) {
    for (const std::string& prefix : *rules.relativePaths) {
      if (platform::AnsiSameText(prefix, p.substr(0, prefix.size()))) {
        p.erase(0, prefix.size());
        break;
      }
    }
  }
  // "\x\" or "C:\x\": a directory that names its own root. "c:a\" is a
  // folder whose name holds a colon.
  if (p.empty() || (p[0] != '\\' && !platform::HasDriveRoot(p))) {
    result.directory = rules.destDir + "\\" + p;
    return result;
  }
  result.absolute = true;
  if (rules.destDir.empty())
    result.directory = p;
  else if (p[0] == '\\')
    result.directory = rules.destDir + p;
  else
    result.directory = rules.destDir + p.substr(2);
  return result;
}

/*
 * Names like "..\..\x" must not reach outside the destination.  Both sides
 * are made full paths by the platform's normalisation, which resolves "."
 * and ".." the same way the file system will, and the destination must
 * then be the destination directory itself (directory entries only) or lie
 * below it.  The comparison is exact: on a file system where letter case
 * matters, a differently cased directory is another directory.  With an
 * empty destination the entry must stay under the root of the current
 * drive and its own directory must not be absolute.
 */
bool InsideDestination(const TDestinationRules& rules, const TEntryDestination& destination, const std::string& path,
                       bool isDirectory) {
  if (rules.destDir.empty()) {
    if (destination.absolute) return false;
    return platform::ExpandFileName(path).starts_with(rules.fullDestDir);
  }
  // The path begins with the destination directory as given; put the full
  // form in its place before resolving the rest.
  std::string anchored = path;
  if (path.starts_with(rules.destDir))
    anchored = platform::ExcludeTrailingBackslash(rules.fullDestDir) + path.substr(rules.destDir.size());
  std::string full = platform::ExpandFileName(anchored);
  if (isDirectory && platform::IncludeTrailingBackslash(full) == rules.fullDestDir) return true;
  return full.size() > rules.fullDestDir.size() && full.starts_with(rules.fullDestDir);
}

TPlannedDestination PlanDestination(const TDestinationRules& rules, const TZipHeaderInfo& entry) {
  TPlannedDestination plan;
  plan.destination = DestinationDirectory(rules, entry);
  bool isDirectory = entry.IsDirectory();
  plan.path = isDirectory ? plan.destination.directory : plan.destination.directory + entry.FileName();
  plan.inside = InsideDestination(rules, plan.destination, plan.path, isDirectory);
  return plan;
}

}  // namespace zip
