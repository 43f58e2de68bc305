// Compression method 6, imploded.
#pragma once

#include "zip/decode/decompress_state.h"

namespace zip {

void Explode(TDecompressState& state);

}  // namespace zip
