// Deflate through ISA-L's streaming inflater (isal_inflate), where the
// build has ISA-L (ZIP_HAVE_ISAL). Only a run that is given IsalInflater
// uses it: zip-extract does, the updater does not.
#pragma once

#include <string>

#include "zip/decode/inflater.h"

namespace zip {

// The maker to give a run (TZipExtractor::Inflater).
std::unique_ptr<TRawInflater> IsalInflater();
// "ISA-L 2.30.0": the release built against.
std::string IsalInflaterName();

}  // namespace zip
