#include "zip/decode/unreduce.h"

#include <array>
#include <cstring>

#include "zip/decode/sliding_window.h"
#include "zip/records/record_layouts.h"

namespace zip {

namespace {

constexpr int32_t kWindowSize = 16384;
constexpr int32_t kFollowerRowSize = 64;  // at most 63 followers per byte value
constexpr int kFollowerSizeBits = 6;
constexpr uint8_t kRunEscape = 144;       // DLE: a match or, followed by 0, the byte 144 itself
constexpr int kMinMatch = 3;

// Bits of the index into a follower set of each size (0 to 63).
constexpr std::array<uint8_t, kFollowerRowSize> kFollowerIndexBits = [] {
  std::array<uint8_t, kFollowerRowSize> bits{};
  for (int size = 1; size < kFollowerRowSize; ++size) {
    int b = 1;
    while ((1 << b) < size) ++b;
    bits[static_cast<size_t>(size)] = static_cast<uint8_t>(b);
  }
  return bits;
}();

// WorkArea holds the window, then the follower sets (256 rows).
static_assert(kWindowSize + 256 * kFollowerRowSize <= kWorkAreaSize, "Unreduce's window and followers must fit in WorkArea");

enum class TRunState { Literal, Escaped, LongLength, Distance };

struct TUnreducer {
  TDecompressState& state;
  TSlidingWindow window;
  int factor;                  // 1 to 4
  int32_t lengthMask;          // L(f): 127, 63, 31, 15
  uint8_t* followers;          // 256 rows of 64 bytes, behind the window
  std::array<uint8_t, 256> followerCount{};
  TRunState run = TRunState::Literal;
  uint8_t v = 0;               // the byte after the escape
  int32_t length = 0;
  uint8_t last = 0;            // the byte the follower layer produced last

  void ReadFollowerSets();
  uint8_t NextByte();
  int32_t Expand(uint8_t c);
};

/*
 * The follower sets come first, for byte values 255 down to 0: a 6-bit
 * count, then that many 8-bit bytes.  An index read later may exceed its
 * set's count (2 bits for a set of 3 can say 3); the rows are cleared first
 * so that such an index reads a zero rather than a previous entry's data.
 */
void TUnreducer::ReadFollowerSets() {
  std::memset(followers, 0, 256 * kFollowerRowSize);
  for (int x = 255; x >= 0; --x) {
    auto count = state.ReadBitsByte(kFollowerSizeBits);
    followerCount[static_cast<size_t>(x)] = count;
    for (int i = 0; i < count; ++i) followers[x * kFollowerRowSize + i] = state.ReadBitsByte(8);
  }
}

// A byte whose predecessor has followers is either one of them (flag 0 and
// an index) or a literal (flag 1 and 8 bits); without followers it is
// always a literal.
uint8_t TUnreducer::NextByte() {
  uint8_t count = followerCount[last];
  if (count == 0 || state.ReadBitsByte(1) == 1) return state.ReadBitsByte(8);
  uint8_t index = state.ReadBitsByte(kFollowerIndexBits[count]);
  return followers[last * kFollowerRowSize + index];
}

/*
 * The run-length layer.  Byte 144 escapes: 144 then 0 is a literal 144;
 * 144 then V starts a match whose length is V's low bits (L(f) of them),
 * with one more byte added when those bits are all ones, and whose distance
 * is V's high f bits times 256 plus the next byte plus 1.  Returns the
 * bytes produced, which count against the budget.
 */
int32_t TUnreducer::Expand(uint8_t c) {
  switch (run) {
    case TRunState::Literal:
      if (c == kRunEscape) {
        run = TRunState::Escaped;
        return 0;
      }
      window.Put(c);
      return 1;
    case TRunState::Escaped:
      if (c == 0) {
        run = TRunState::Literal;
        window.Put(kRunEscape);
        return 1;
      }
      v = c;
      length = v & lengthMask;
      run = length == lengthMask ? TRunState::LongLength : TRunState::Distance;
      return 0;
    case TRunState::LongLength:
      length += c;
      run = TRunState::Distance;
      return 0;
    case TRunState::Distance: {
      int32_t n = length + kMinMatch;
      int32_t distance = ((v >> (8 - factor)) & ((1 << factor) - 1)) * 256 + c + 1;
      window.CopyMatch(distance, n);
      run = TRunState::Literal;
      return n;
    }
  }
  return 0;
}

}  // namespace

/*
 * Reduce is a run-length layer over a follower-set layer, decoded in that
 * order per byte.  The compression factor f (method - 1) sets how many bits
 * of a match's first byte go to its distance.  Matches reach up to 4 KB back
 * in a 16 KB window; a reference before the start of the data yields zeros.
 *
 * There is no end code: the routine runs until it has produced the entry's
 * size (the budget, from the low 32 bits of the size), and past the end of
 * the data ReadBits delivers zero bits.  A match may run past the budget and
 * is still copied whole; the flush's size guard catches output beyond the
 * entry's size.
 */
void Unreduce(TDecompressState& state) {
  int factor = state.Host().WorkEntry().CompressionMethod - layout::cmReducedFactor1 + 1;
  TUnreducer reduce{state, TSlidingWindow(state, kWindowSize), factor, 0xFF >> factor, state.WorkArea + kWindowSize};
  reduce.ReadFollowerSets();
  auto budget = static_cast<int32_t>(static_cast<uint32_t>(state.TargetSize));
  while (budget > 0) {
    uint8_t c = reduce.NextByte();
    budget -= reduce.Expand(c);
    reduce.last = c;
  }
  reduce.window.Finish();
  state.FlushOutput();
}

}  // namespace zip
