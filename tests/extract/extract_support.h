// Helpers of the extraction tests: the component in the update client's
// configuration, a log of its events, a sample tree for the peers to
// archive, and the comparison of an extracted tree with the one unzip makes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "zip/zip_extractor.h"

namespace extract_test {

// The component as the update client configures it: RecreateDirs, Always,
// DoAll, ReplaceReadOnly; no message pump.
void ConfigureLikeTheUpdater(zip::TZipExtractor& zip);

// UnZip of osArchive into osDest (both the system's paths).
int32_t Extract(zip::TZipExtractor& zip, const std::string& osArchive, const std::string& osDest);

// Records every extraction event as one line, with destination paths
// relative to the destination directory:
//   info NumFiles TotalBytes | start i NAME | prompt i NAME | skip REASON NAME i
//   end i NAME | badcrc CALC STORED i | file% P | total% P | complete N
class EventLog {
 public:
  explicit EventLog(zip::TZipExtractor& zip, bool withProgress = false);
  const std::vector<std::string>& Lines() const { return lines_; }
  std::vector<std::string> Only(const std::string& kind) const;

 private:
  std::string Relative(const std::string& fname) const;
  zip::TZipExtractor& zip_;
  std::vector<std::string> lines_;
};

const char* SkipReasonName(zip::TSkipReason reason);

// A tree of files for the archivers: texts, noise, an empty file, a
// read-only file, an old file, nested and empty directories, a GBK-named
// file. Modification times are on even seconds, as DOS times hold them.
void MakeSampleTree(const std::string& osRoot);

struct TreeItem {
  bool directory = false;
  std::string content;
  int64_t mtime = 0;       // seconds
  unsigned permissions = 0;  // the 0777 bits
  bool operator==(const TreeItem&) const = default;
};
// Every file and directory under osRoot by relative path.
std::map<std::string, TreeItem> ReadTree(const std::string& osRoot);

// Files: same content, time and permission bits; directories: same set.
void ExpectSameTree(const std::string& expectedRoot, const std::string& actualRoot);

}  // namespace extract_test
