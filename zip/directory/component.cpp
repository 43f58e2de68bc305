// Creation, destruction and copying of the extraction component.
#include "platform/errors.h"
#include "zip/zip_extractor.h"

namespace zip {

TZipExtractor::TZipExtractor() : endRecord_(std::make_unique<TEndCentral>()), workEntry_(NewEntry()) {}

TZipExtractor::~TZipExtractor() { ResetArchive(); }

void TZipExtractor::Loaded() {
  // The version numbers are constants here; only the working entry has to
  // take the name conversion the form gave the component.
  workEntry_->OEMConvert = OEMConvert;
}

void TZipExtractor::Assign(const platform::TPersistent& source) {
  const auto* other = dynamic_cast<const TZipExtractor*>(&source);
  if (other == nullptr) {
    platform::TPersistent::Assign(source);
    return;
  }
  // Stored directly: taking over a name is no request to open another archive.
  zipName_ = other->zipName_;
  SortMode = other->SortMode;
  IncompleteZipMode = other->IncompleteZipMode;
  KeepZipOpen = other->KeepZipOpen;
  DoProcessMessages = other->DoProcessMessages;
  OnInCompleteZip = other->OnInCompleteZip;
  OnGetNextDisk = other->OnGetNextDisk;
  OnFileNameForSplitPart = other->OnFileNameForSplitPart;
  AssignExtraction(*other);
  // Not copied on purpose: OEMConvert, BlockMode, FlushFilesOnClose and
  // OnHandleMessage stay those of this component.
}

int32_t TZipExtractor::EntryCount() const { return entries_ ? entries_->Count() : 0; }

std::unique_ptr<TZipHeaderInfo> TZipExtractor::NewEntry() const {
  auto entry = std::make_unique<TZipHeaderInfo>();
  entry->OEMConvert = OEMConvert;
  return entry;
}

}  // namespace zip
