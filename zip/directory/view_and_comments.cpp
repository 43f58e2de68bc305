// The sorted view of the directory, and comments loaded on demand.
#include <array>

#include "platform/errors.h"
#include "platform/format.h"
#include "zip/directory/stream_helpers.h"
#include "zip/records/record_layouts.h"
#include "zip/zip_extractor.h"

namespace zip {

// Rebuilds the sorted view from entries_ in their stored order; with ByNone or no entries no view
// is left, and SortMode records the mode either way.
void TZipExtractor::ApplySortMode(TZipSortMode mode) {
  sortedView_.reset();  // a view of its own never owns the entries
  if (mode != ByNone && entries_) {
    sortedView_ = std::make_unique<TSortedZip>(dmAccept);
    sortedView_->SortMode = mode;
    // The view only borrows the records of entries_, so dropping it frees none of them.
    sortedView_->OwnsItems = false;
    for (int32_t i = 0; i < entries_->Count(); ++i) sortedView_->Add(entries_->Entry(i));
  }
  SortMode = mode;
}

std::string TZipExtractor::LoadEntryComment(int32_t index) {
  // The entry is looked up afresh on each use, because OpenArchive can replace the records that a
  // held reference would point into.
  auto entryAt = [&]() -> TZipHeaderInfo& {
    if (index < 0 || index >= EntryCount())
      throw platform::EListError(platform::Format("Index %d is out of range", index));
    return *SortedEntries()->Entry(index);
  };
  if (!entryAt().HasComment()) return {};
  if (entryAt().Comment()) return *entryAt().Comment();

  OpenArchive();
  // A file changed since its directory was read has been read again.
  TZipHeaderInfo& entry = entryAt();
  // Checked again, since the reread directory may differ from the one checked before opening.
  if (entry.HasComment() && !entry.Comment()) {
    platform::TStream& stream = *archiveFile_;
    PositionScope keep(stream);
    std::array<uint8_t, layout::central::kSize> header{};
    stream.SetPosition(static_cast<int64_t>(entry.CentralOffset));
    stream.ReadBuffer(header.data(), static_cast<int64_t>(header.size()));
    layout::LeReader fields(header);
    // The comment follows the fixed central header, the name and the extra field, so both lengths
    // are skipped from the current position.
    stream.Seek(int64_t{fields.U16At(layout::central::kNameLength)} + fields.U16At(layout::central::kExtraLength),
                platform::soFromCurrent);
    entry.SetComment(entry.DecodeComment(ReadText(stream, fields.U16At(layout::central::kCommentLength))));
  }
  // A multi-part archive is left open.
  if (VolumeMode == vmSingle) CloseArchive();
  return entry.Comment().value_or(std::string());
}

std::string TZipExtractor::LoadArchiveComment() {
  if (!endRecord_->HasComment()) return {};
  if (endRecord_->Comment()) return *endRecord_->Comment();

  OpenArchive();
  // The same recheck after opening; the comment is read from its recorded position and length.
  if (endRecord_->HasComment() && !endRecord_->Comment()) {
    platform::TStream& stream = *archiveFile_;
    PositionScope keep(stream);
    stream.SetPosition(static_cast<int64_t>(endRecord_->CommentPos));
    endRecord_->SetComment(ReadText(stream, endRecord_->CommentLength));
  }
  if (VolumeMode == vmSingle) CloseArchive();
  return endRecord_->Comment().value_or(std::string());
}

}  // namespace zip
