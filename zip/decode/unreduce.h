// Compression methods 2 to 5, reduced with factors 1 to 4.
#pragma once

#include "zip/decode/decompress_state.h"

namespace zip {

void Unreduce(TDecompressState& state);

}  // namespace zip
