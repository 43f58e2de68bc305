// Deflate through ISA-L's streaming inflater (isal_inflate). Built apart
// from the engine, into zipengine_isal, where ISA-L is found: only what
// links that library can inflate with it, and the updater does not.
#pragma once

#include <string>

#include "zip/decode/inflater.h"

namespace zip {

// The maker to give a run (TZipExtractor::Inflater).
std::unique_ptr<TRawInflater> IsalInflater();
// "ISA-L 2.30.0": the release built against.
std::string IsalInflaterName();

}  // namespace zip
