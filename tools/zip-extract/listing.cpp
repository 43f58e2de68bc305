#include "tools/zip-extract/listing.h"

#include <cinttypes>

#include "platform/date_time.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "tools/zip-extract/printable.h"
#include "zip/zip_extractor.h"

namespace zip_extract {

namespace {

// YYYY-MM-DD HH:MM:SS as the DOS value says (no check that the day exists).
std::string DosDateTimeText(uint32_t value) {
  const platform::DosDateTimeFields f = platform::SplitDosDateTime(value);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
  return text;
}

}  // namespace

void ListArchive(const std::string& archive, bool withComments, std::FILE* out) {
  zip::TZipExtractor extractor;
  extractor.SetZipName(platform::FromOsPath(archive));
  extractor.LoadDirectory();
  // LoadDirectory leaves an incomplete archive to the next open, which
  // reports it.
  extractor.OpenArchive();
  // Comments are shown on one line, their line breaks escaped like any
  // other control character.
  if (withComments) std::fprintf(out, "archive comment: %s\n", Printable(platform::GbkToUtf8(extractor.LoadArchiveComment())).c_str());
  zip::TSortedZip& entries = *extractor.SortedEntries();
  for (int32_t i = 0; i < entries.Count(); ++i) {
    const zip::TZipHeaderInfo& entry = *entries.Entry(i);
    std::string name = Printable(platform::ToOsPath(entry.Directory() + entry.FileName()));
    std::fprintf(out, "%" PRId64 "\t%u\t%" PRId64 "\t%s\t%08" PRIx32 "\t%c\t%s", entry.UncompressedSize(),
                 unsigned{entry.CompressionMethod}, entry.CompressedSize(), DosDateTimeText(entry.FileDateTime).c_str(),
                 entry.Crc32, entry.Encrypted() ? 'E' : '-', name.c_str());
    if (withComments) std::fprintf(out, "\t%s", Printable(platform::GbkToUtf8(extractor.LoadEntryComment(i))).c_str());
    std::fputc('\n', out);
  }
  extractor.CloseArchive();
}

}  // namespace zip_extract
