// A directory from the local headers alone, for an archive whose end record
// or central directory is missing or unreadable.
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"
#include "zip/records/record_layouts.h"
#include "zip/zip_extractor.h"

namespace zip {

namespace {

// A self-extracting program sits in front of its archive; no local header
// of the archive starts inside it.
constexpr int64_t kSelfExtractorSize = 14000;
constexpr const char* kSelfExtractorExt = ".EXE";
// While scanning, the user-interface thread gets its turn this often.
constexpr int64_t kScanPumpInterval = 10240;
// A version needed to extract of 10.0 or more is no real one: the four
// bytes that looked like a signature belong to something else.
constexpr uint8_t kMaxVersionMajorByte = 10;

uint8_t SignatureByte(int index) { return static_cast<uint8_t>(layout::kLocalHeaderSignature >> (8 * index)); }

}  // namespace

bool TZipExtractor::RebuildFromLocalHeaders() {
  if (Rebuilt) return false;  // a second rebuild would find the same
  Rebuilt = true;
  sortedView_.reset();
  entries_.reset();

  platform::TStream& stream = *archiveFile_;
  bool selfExtractor = platform::AnsiSameText(platform::ExtractFileExt(zipName_), kSelfExtractorExt);
  stream.SetPosition(selfExtractor ? kSelfExtractorSize : 0);

  // Find the first local header signature followed by a plausible version.
  int matched = 0;
  int64_t plainBytes = 0;
  uint8_t byte = 0;
  for (;;) {
    if (stream.Read(&byte, 1) != 1) return false;
    if (byte == SignatureByte(matched)) {
      if (++matched < 4) continue;
      uint8_t version[2];
      if (stream.Read(version, 2) != 2) return false;
      if (version[1] < kMaxVersionMajorByte) break;
      matched = 0;
      continue;
    }
    // A byte that breaks a partial match may begin the next one.
    matched = byte == SignatureByte(0) ? 1 : 0;
    if (matched == 0 && DoProcessMessages && ++plainBytes % kScanPumpInterval == 0) platform::PumpMessages();
  }
  stream.Seek(-6, platform::soFromCurrent);

  entries_ = std::make_unique<TSortedZip>(dmError);
  for (;;) {
    std::unique_ptr<TZipHeaderInfo> entry = NewEntry();
    if (!entry->ReadLocal(stream)) break;  // normally the first central header
    if (DoProcessMessages) platform::PumpMessages();
    entries_->Add(entry.get());
    TZipHeaderInfo* added = entry.release();
    // An entry with a data descriptor usually declares a compressed size of
    // 0 here, so this step lands inside its data and the scan ends there.
    int64_t step = int64_t{added->LocalExtraLength};
    if (added->HasDataDescriptor()) step += static_cast<int64_t>(layout::data_descriptor::kSize);
    // A Zip64 size no file can hold (negative, or no step can reach past
    // it) ends the scan as a step past the end of the file would: it must
    // not lead back to a header already taken.
    if (added->CompressedSize() < 0 || __builtin_add_overflow(step, added->CompressedSize(), &step)) break;
    stream.Seek(step, platform::soFromCurrent);
  }

  endRecord_->SetThisDisk(0);
  CurrentPart = 0;
  endRecord_->SetCentralOffset(static_cast<uint64_t>(stream.Position()));
  endRecord_->SetTotalEntries(static_cast<uint64_t>(EntryCount()));
  PartCount = 1;
  return true;
}

}  // namespace zip
