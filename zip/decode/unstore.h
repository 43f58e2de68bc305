// Compression method 0, stored.
#pragma once

#include "zip/decode/decompress_state.h"

namespace zip {

void UnStore(TDecompressState& state);

}  // namespace zip
