// Compression method 1, shrunk (dynamic LZW).
#pragma once

#include "zip/decode/decompress_state.h"

namespace zip {

void Unshrink(TDecompressState& state);

}  // namespace zip
