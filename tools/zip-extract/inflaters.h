// The decoders zip-extract can inflate deflated entries with, by the name
// --inflater takes: ISA-L's where the build has it (the default there),
// and zlib's, the updater's.
#pragma once

#include <string>
#include <vector>

#include "zip/decode/inflater.h"

namespace zip_extract {

struct Inflater {
  std::string option;        // "isa-l", "zlib"
  zip::TInflaterMaker maker;  // nullptr: the engine's own zlib
  std::string name;          // with its version: "ISA-L 2.30.0"
};

// The inflaters of this build, the default first.
const std::vector<Inflater>& Inflaters();
// The one --inflater names; nullptr for none of this build.
const Inflater* InflaterNamed(const std::string& option);

}  // namespace zip_extract
