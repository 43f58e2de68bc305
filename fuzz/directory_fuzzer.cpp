// The directory reader on any bytes: ReadDirectory through LoadDirectory,
// and the rebuild from local headers when no end record is found.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::InputFolder folder(data, size);
  zip::TZipExtractor zip;
  fuzz_support::MakeUnattended(zip);
  try {
    zip.SetZipName(folder.Archive());
    zip.LoadDirectory();
    zip.OpenArchive();
    for (int32_t i = 0; i < zip.EntryCount(); ++i) zip.LoadEntryComment(i);
    zip.LoadArchiveComment();
  } catch (const platform::Exception&) {
    // A bad archive ends the reading with one of the engine's exceptions.
  }
  return 0;
}
