// Compression method 8, Deflate, decoded by zlib's raw inflater, or by the
// decoder the run was given (TDecompressState::Inflater).
#pragma once

#include "zip/decode/decompress_state.h"

namespace zip {

void InflateEntry(TDecompressState& state);

}  // namespace zip
