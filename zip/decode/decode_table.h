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

// One slot of a table.
struct TDecodeEntry {
  uint8_t e;   // 16: v is a literal; 0 to 15: v is a base and e the extra bits;
               // 16 + k: v links to a sub-table indexed by k more bits; 99: no code
  uint8_t b;   // bits this slot consumes
  uint16_t v;  // literal, base, or index of the sub-table's block
};

constexpr uint8_t kLiteralEntry = 16;
constexpr uint8_t kInvalidEntry = 99;

// A first-level block (blocks[0]) and its sub-table blocks.
struct TDecodeTable {
  std::vector<std::unique_ptr<TDecodeEntry[]>> blocks;
  bool Empty() const { return blocks.empty(); }
};

enum TBuildResult : int {
  brComplete = 0,
  brIncomplete = 1,      // a table was built and must be released
  brOverSubscribed = 2,  // nothing to release
  brOutOfMemory = 3,     // nothing to release
};

// What the codes at or above `literals` decode to (the codes below are
// their own value, a literal byte).
struct TCodeValues {
  int literals = 0;
  std::span<const uint16_t> bases{};
  std::span<const uint8_t> extras{};
};

// Builds the table for the code lengths (0: no code, 1 to 16). w comes in
// as the wanted first-level width and goes out as the width used: raised
// to the shortest length, lowered to the longest. A single code of length 1
// counts as complete. An allocation failure releases what was built and
// answers brOutOfMemory; the caller reports it.
TBuildResult BuildDecodeTable(std::span<const uint8_t> lengths, const TCodeValues& values, TDecodeTable& table,
                              int& w);

// Releases every block of the table.
void FreeDecodeTable(TDecodeTable& table);

}  // namespace zip
