// The decoder of each compression method, keyed by the method number.
#pragma once

#include <cstdint>

#include "zip/decode/decompress_state.h"

namespace zip {

using TMethodRoutine = void (*)(TDecompressState& state);

// The routine for a compression method; nullptr when the engine has none
// (the driver then reports "Unknown Compression Method").
TMethodRoutine MethodRoutine(uint16_t method);

}  // namespace zip
