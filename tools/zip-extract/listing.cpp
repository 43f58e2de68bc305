#include "tools/zip-extract/listing.h"

#include <cinttypes>

#include "platform/encoding.h"
#include "platform/paths.h"
#include "tools/zip-extract/printable.h"
#include "zip/zip_extractor.h"

namespace zip_extract {

namespace {

// YYYY-MM-DD HH:MM:SS as the DOS value says (no check that the day exists).
std::string DosDateTimeText(uint32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", (value >> 25) + 1980, (value >> 21) & 0x0F,
                (value >> 16) & 0x1F, (value >> 11) & 0x1F, (value >> 5) & 0x3F, (value & 0x1F) * 2);
  return text;
}

}  // namespace

void ListArchive(const std::string& archive, std::FILE* out) {
  zip::TZipExtractor extractor;
  extractor.SetZipName(platform::FromOsPath(archive));
  extractor.LoadDirectory();
  // LoadDirectory leaves an incomplete archive to the next open, which
  // reports it.
  extractor.OpenArchive();
  zip::TSortedZip& entries = *extractor.SortedEntries();
  for (int32_t i = 0; i < entries.Count(); ++i) {
    const zip::TZipHeaderInfo& entry = *entries.Entry(i);
    std::string name = Printable(platform::GbkToUtf8(entry.Directory() + entry.FileName()));
    std::fprintf(out, "%" PRId64 "\t%u\t%" PRId64 "\t%s\t%08" PRIx32 "\t%c\t%s\n", entry.UncompressedSize(),
                 unsigned{entry.CompressionMethod}, entry.CompressedSize(), DosDateTimeText(entry.FileDateTime).c_str(),
                 entry.Crc32, entry.Encrypted() ? 'E' : '-', name.c_str());
  }
  extractor.CloseArchive();
}

}  // namespace zip_extract
