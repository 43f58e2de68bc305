// Closing the part that is open and opening another one: split parts by
// their file names, disks of a set by asking for them.
#include "platform/files.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"
#include "zip/containers/utilities.h"
#include "zip/errors.h"
#include "zip/zip_extractor.h"

namespace zip {

namespace {

// Other programs may even write the further parts while they are open.
constexpr uint16_t kPartOpenMode = platform::fmOpenRead | platform::fmShareDenyNone;
constexpr size_t kMaxPromptLength = 255;
// A disk of a set carries its 3-digit part number at the end of its label.
constexpr size_t kLabelLength = 11;
constexpr size_t kLabelNumberDigits = 3;

}  // namespace

TLFNFileStream* TZipExtractor::SwitchToPart(int32_t n) {
  archiveFile_.reset();
  std::string name = zipName_;
  if (VolumeMode == vmSplitParts) {
    TSplitPartType type = n == 1 ? spFirst : spMiddle;
    if (ReadingDirectory && n == PartCount) type = spLast;
    name = partBaseName_;
    PartFileName(name, n, type);
  } else {
    for (;;) {
      RequestDisk(n, name);
      if (!CheckVolumeLabels || name.empty() || VolumeLabelMatches(n)) {
        if (name.empty()) throw EUserCanceled(texts::kUserCanceledNewDisk);
        if (platform::FileExists(name)) break;
      }
      // Without a handler nothing can change the name of a single file: the
      // open below reports the missing file instead of asking forever.
      if (VolumeMode == vmSingle && !OnGetNextDisk) break;
    }
  }
  archiveFile_ = std::make_unique<TLFNFileStream>(name, StreamBufferSize, false, kPartOpenMode);
  CurrentPart = n - 1;
  DirectoryTime = platform::FileTimeStamp(archiveFile_->Handle());
  zipName_ = name;  // stored directly: the directory and PartBaseName stay
  return archiveFile_.get();
}

void TZipExtractor::NextPart(TZipHeaderInfo& /*entry*/, platform::TStream*& stream) {
  // A directory running on past every part that can be named is no directory.
  if (CurrentPart >= kMaxPartCount) throw EBadZipFile(texts::kNotAValidZipFile);
  stream = SwitchToPart(CurrentPart + 2);
}

void TZipExtractor::RequestDisk(int32_t n, std::string& name) {
  if (OnGetNextDisk)
    OnGetNextDisk(this, n, name);
  else
    DefaultDiskPrompt(n, name);
}

void TZipExtractor::DefaultDiskPrompt(int32_t n, std::string& name) {
  if (VolumeMode != vmDiskSet) return;
  std::string text = "Please insert disk " + std::to_string(n) + " of the multi-disk set.";
  if (text.size() > kMaxPromptLength) text.resize(kMaxPromptLength);
  if (ShowEngineMessage(kMsgInsertDisk, text, "", platform::MB_OKCANCEL) == platform::IDCANCEL) name.clear();
}

bool TZipExtractor::VolumeLabelMatches(int32_t n) const {
  if (VolumeMode != vmDiskSet) return true;
  std::string root = platform::AnsiUpperCase(LeftStr(zipName_, 3));
  std::string label = LeftStr(VolumeLabel(root), static_cast<int>(kLabelLength));
  return RightStr(label, static_cast<int>(kLabelNumberDigits)) == platform::Format("%3.3d", n);
}

}  // namespace zip
