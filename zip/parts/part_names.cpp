// File names of split parts.
#include "platform/files.h"
#include "platform/format.h"
#include "zip/zip_extractor.h"

namespace zip {

void TZipExtractor::PartFileName(std::string& name, int32_t n, TSplitPartType type) {
  if (OnFileNameForSplitPart)
    OnFileNameForSplitPart(this, name, n, type);
  else
    DefaultPartFileName(name, n, type);
}

void TZipExtractor::DefaultPartFileName(std::string& name, int32_t n, TSplitPartType type) const {
  if (BlockMode == bmClassic) {
    name.append(".").append(platform::Format("%3.3d", n));
    return;
  }
  if (type == spLast) {
    name.append(".zip");
    return;
  }
  std::string own = name;
  own.append(".zip.").append(platform::Format("z%2.2d", n));
  // Info-ZIP and most other writers name the parts base.z01, base.z02, ...
  // and the last one base.zip. When only such a part is there, take it, so
  // that their split archives read without a naming handler. (The last part
  // asked for while extracting is not marked as the last one.)
  if (!platform::FileExists(own)) {
    std::string common = name;
    common.append(n == PartCount ? std::string(".zip") : platform::Format(".z%2.2d", n));
    if (platform::FileExists(common)) {
      name = common;
      return;
    }
  }
  name = own;
}

}  // namespace zip
