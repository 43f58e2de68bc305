// Reading archives through the engine in tests. Header-only: only the test
// programs that link the engine include it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "zip/zip_extractor.h"

namespace testing_support {

// Reads the directory of the archive at osPath as UnZip does: LoadDirectory,
// then OpenArchive, which reports an incomplete archive that LoadDirectory
// leaves alone; the archive file is closed again.
inline void LoadArchive(zip::TZipExtractor& extractor, const std::string& osPath) {
  extractor.SetZipName(platform::FromOsPath(osPath));
  extractor.LoadDirectory();
  extractor.OpenArchive();
  extractor.CloseArchive();
}

// The fields a listing compares; name is Directory + FileName (internal form).
struct ListedEntry {
  std::string name;
  int64_t size = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  bool encrypted = false;
  auto operator<=>(const ListedEntry&) const = default;
};

inline std::vector<ListedEntry> ListEntries(const zip::TSortedZip* list) {
  std::vector<ListedEntry> listed;
  for (int32_t i = 0; list != nullptr && i < list->Count(); ++i) {
    const zip::TZipHeaderInfo& entry = *list->Entry(i);
    listed.push_back({entry.Directory() + entry.FileName(), entry.UncompressedSize(), entry.CompressionMethod,
                      entry.Crc32, entry.Encrypted()});
  }
  return listed;
}

inline std::vector<std::string> EntryNames(const zip::TSortedZip* list) {
  std::vector<std::string> names;
  for (const ListedEntry& entry : ListEntries(list)) names.push_back(entry.name);
  return names;
}

}  // namespace testing_support
