#include "zip/decode/method_table.h"

#include <array>

#include "zip/decode/explode.h"
#include "zip/decode/inflate.h"
#include "zip/decode/unreduce.h"
#include "zip/decode/unshrink.h"
#include "zip/decode/unstore.h"

namespace zip {

namespace {

// Index = method number. 7 (Tokenize) was never used by any archiver; 9 (Deflate64) and above are
// not decoded by this engine.
constexpr std::array<TMethodRoutine, 9> kMethods = {
    UnStore,      // 0 stored
    Unshrink,     // 1 shrunk
    Unreduce,     // 2 reduced, factor 1
    Unreduce,     // 3 reduced, factor 2
    Unreduce,     // 4 reduced, factor 3
    Unreduce,     // 5 reduced, factor 4
    Explode,      // 6 imploded
    nullptr,      // 7 tokenized
    InflateEntry  // 8 deflated
};

}  // namespace

TMethodRoutine MethodRoutine(uint16_t method) { return method < kMethods.size() ? kMethods[method] : nullptr; }

}  // namespace zip
