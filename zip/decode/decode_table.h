// Lookup tables for canonical prefix codes, as Implode's decoder uses them:
// a first-level table indexed by a fixed number of bits and sub-tables for
// the longer codes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zip {

constexpr int kMaxCodeLength = 16;

constexpr uint8_t kLiteralEntry = 16;
constexpr uint8_t kInvalidEntry = 99;

// One slot of a table.
struct TDecodeEntry {
  uint8_t op;      // kLiteralEntry: value is a literal; 0 to 15: value is a base
                   // and op the extra bits that follow; kLiteralEntry + k: value
                   // links to a sub-table indexed by k more bits; kInvalidEntry:
                   // no code of the set leads here
  uint8_t bits;    // the bits this slot consumes
  uint16_t value;  // the literal, the base, or the index of the sub-table's block
};

// A first-level block (blocks[0]), indexed by rootBits bits, and the
// sub-table blocks behind it. Its blocks go with it.
struct TDecodeTable {
  std::vector<std::unique_ptr<TDecodeEntry[]>> blocks;
  int rootBits = 0;
  bool Empty() const { return blocks.empty(); }
};

enum TBuildResult : int {
  brComplete = 0,
  brIncomplete = 1,      // a table was built for a code that is not complete
  brOverSubscribed = 2,  // no table
  brOutOfMemory = 3,     // no table
};

// What the codes at or above `literals` decode to (the codes below are
// their own value, a literal byte).
struct TCodeValues {
  int literals = 0;
  std::span<const uint16_t> bases{};
  std::span<const uint8_t> extras{};
};

// Builds the table for the code lengths (0: no code, 1 to 16), replacing
// what the table held. rootBits is the wanted first-level width; the table's
// own is raised to the shortest length and lowered to the longest. A single
// code of length 1 counts as complete. An allocation failure leaves the
// table empty and answers brOutOfMemory; the caller reports it.
TBuildResult BuildDecodeTable(std::span<const uint8_t> lengths, const TCodeValues& values, int rootBits,
                              TDecodeTable& table);

}  // namespace zip
