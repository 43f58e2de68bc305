// A whole UnZip of any bytes into a temporary folder, with a password set
// so that encrypted entries are decoded too. Archives whose entries declare
// more than 1 MB are read but not extracted, so a run stays short.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/errors.h"

namespace {

constexpr int64_t kMaxDeclaredSize = 1 << 20;

bool SmallEnough(const zip::TZipExtractor& zip) {
  const zip::TSortedZip* entries = zip.Entries();
  for (int32_t i = 0; entries != nullptr && i < entries->Count(); ++i)
    if (entries->Entry(i)->UncompressedSize() > kMaxDeclaredSize || entries->Entry(i)->UncompressedSize() < 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::InputFolder folder(data, size);
  zip::TZipExtractor zip;
  fuzz_support::MakeUnattended(zip);
  zip.RecreateDirs = true;
  zip.OverwriteMode = zip::Always;
  zip.DoAll = true;
  zip.ReplaceReadOnly = true;
  zip.Password = "fuzz";
  try {
    zip.SetZipName(folder.Archive());
    zip.SetDestDir(folder.Destination());
    zip.LoadDirectory();
    if (SmallEnough(zip)) zip.UnZip();
  } catch (const platform::Exception&) {
    // Conditions that end a run are the engine's exceptions.
  }
  return 0;
}
