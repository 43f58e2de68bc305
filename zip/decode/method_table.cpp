/*
 * Builds a compile-time table from compression method number to its decoding routine and looks
 * methods up in it. Numbers past Deflate, and any slot left unset, give nullptr.
 */
#include "zip/decode/method_table.h"

#include <array>

#include "zip/decode/explode.h"
#include "zip/decode/inflate.h"
#include "zip/decode/unreduce.h"
#include "zip/decode/unshrink.h"
#include "zip/decode/unstore.h"
#include "zip/records/record_layouts.h"

namespace zip {

namespace {

// Index = method number.
constexpr std::array<TMethodRoutine, layout::cmDeflated + 1> kMethods = [] {
  std::array<TMethodRoutine, layout::cmDeflated + 1> table{};
  table[layout::cmStored] = UnStore;
  table[layout::cmShrunk] = Unshrink;
  // All four Reduce factors share one routine, which gets the factor back from the entry's method
  // number.
  for (uint16_t m = layout::cmReducedFactor1; m <= layout::cmReducedFactor4; ++m) table[m] = Unreduce;
  table[layout::cmImploded] = Explode;
  table[layout::cmDeflated] = InflateEntry;
  return table;  // cmTokenized stays nullptr
}();

}  // namespace

// The bounds check turns any number from 9 up into nullptr rather than an index past the table.
TMethodRoutine MethodRoutine(uint16_t method) { return method < kMethods.size() ? kMethods[method] : nullptr; }

}  // namespace zip
