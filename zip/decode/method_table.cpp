#include "zip/decode/method_table.h"

#include <array>

#include "zip/decode/inflate.h"
#include "zip/decode/unstore.h"

namespace zip {

namespace {

// Index = method number. 1 to 6 are Shrink, Reduce (factors 1 to 4) and
// Implode; they answer like an unknown method until their decoders exist.
// 7 (Tokenize) was never used by any archiver; 9 (Deflate64) and above are
// not decoded by this engine.
constexpr std::array<TMethodRoutine, 9> kMethods = {
    UnStore,      // 0 stored
    nullptr,      // 1 shrunk
    nullptr,      // 2 reduced, factor 1
    nullptr,      // 3 reduced, factor 2
    nullptr,      // 4 reduced, factor 3
    nullptr,      // 5 reduced, factor 4
    nullptr,      // 6 imploded
    nullptr,      // 7 tokenized
    InflateEntry  // 8 deflated
};

}  // namespace

TMethodRoutine MethodRoutine(uint16_t method) { return method < kMethods.size() ? kMethods[method] : nullptr; }

}  // namespace zip
