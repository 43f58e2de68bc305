#include "zip/decode/explode.h"

#include <array>
#include <numeric>

#include "zip/decode/decode_table.h"
#include "zip/decode/decompress_state.h"
#include "zip/decode/sliding_window.h"
#include "zip/errors.h"
#include "zip/records/record_layouts.h"

namespace zip {

namespace {

constexpr int32_t kWindowSize = 32768;
constexpr int kLiteralCodes = 256;
constexpr int kLengthCodes = 64;
constexpr int kDistanceCodes = 64;
constexpr int kLiteralWidth = 9;  // first-level lookup widths
constexpr int kLengthWidth = 7;
constexpr int kDistanceWidth = 7;
constexpr int kWideDistanceWidth = 8;
constexpr int64_t kWideDistanceFrom = 200000;  // compressed bytes above which distances get the wider table
constexpr int kLongLengthCode = 63;  // followed by 8 more bits of length
constexpr uint8_t kLongLengthBits = 8;

// Bases and extra bits of the length and distance codes.
struct TImplodeValues {
  std::array<uint16_t, kLengthCodes> lengthBases{};
  std::array<uint8_t, kLengthCodes> lengthExtras{};
  std::array<uint16_t, kDistanceCodes> distanceBases{};
  std::array<uint8_t, kDistanceCodes> distanceExtras{};

  TImplodeValues(int minMatch, int distanceLowBits) {
    std::iota(lengthBases.begin(), lengthBases.end(), static_cast<uint16_t>(minMatch));
    lengthExtras[kLongLengthCode] = kLongLengthBits;
    for (int k = 0; k < kDistanceCodes; ++k) distanceBases[static_cast<size_t>(k)] = static_cast<uint16_t>(1 + (k << distanceLowBits));
  }
};

// The window is all of WorkArea that Explode uses; the tables live on the
// heap.
static_assert(kWindowSize <= kWorkAreaSize, "Explode's window must fit in WorkArea");

// The state of one imploded entry: the window and the tables. Bits come
// through the core's bit reader (its bit buffer, NeedBits and DumpBits),
// byte by byte from ReadByte.
struct TExploder {
  TDecompressState& state;
  TSlidingWindow window;
  TDecodeTable literals, lengths, distances;

  uint32_t Bits(int n) {
    state.NeedBits(n, state.BitBuf, state.BitCount);
    uint32_t value = state.BitBuf & ((1u << n) - 1);
    TDecompressState::DumpBits(n, state.BitBuf, state.BitCount);
    return value;
  }
  bool Decode(const TDecodeTable& table, TDecodeEntry& entry);
  bool ReadTree(int n, std::array<uint8_t, kLiteralCodes>& lengthsOut);
  bool BuildTree(int n, const TCodeValues& values, int rootBits, TDecodeTable& table);
  void Run(bool literalTree, int distanceLowBits);
};

/*
 * A tree is sent as its code lengths, run-length coded in whole bytes
 * before any bit of the data: a count byte (bytes that follow, minus one),
 * then per byte the length in its low 4 bits and the number of codes that
 * have it in its high 4 bits, both minus one.  The runs must cover exactly
 * n codes; data that end early make a bad tree.
 */
bool TExploder::ReadTree(int n, std::array<uint8_t, kLiteralCodes>& lengthsOut) {
  uint8_t b = 0;
  if (state.ReadByte(b) != 8) return false;
  int bytes = b + 1;
  int code = 0;
  for (int i = 0; i < bytes; ++i) {
    if (state.ReadByte(b) != 8) return false;
    int len = (b & 0x0F) + 1;
    int count = (b >> 4) + 1;
    if (code + count > n) return false;
    while (count-- > 0) lengthsOut[static_cast<size_t>(code++)] = static_cast<uint8_t>(len);
  }
  return code == n;
}

// Reads and builds one tree; false when it is bad, incomplete, impossible
// (the entry's damage then names it) or when memory ran out (which the user
// is told about).
bool TExploder::BuildTree(int n, const TCodeValues& values, int rootBits, TDecodeTable& table) {
  std::array<uint8_t, kLiteralCodes> codeLengths{};
  if (!ReadTree(n, codeLengths)) {
    state.Damage = texts::kBadImplodeTree;
    return false;
  }
  TBuildResult result = BuildDecodeTable({codeLengths.data(), static_cast<size_t>(n)}, values, rootBits, table);
  if (result == brOutOfMemory)
    state.Host().ShowEngineMessage(kMsgInflateOutOfMemory, texts::kInflateOutOfMemory, texts::kError, 0);
  else if (result != brComplete)
    state.Damage = texts::kBadImplodeTree;
  return result == brComplete;
}

/*
 * Bits are read least significant first, and Implode's codes are the
 * complements of canonical codes, so the tables are indexed with the
 * complemented bits.  False for a code that no tree gives (a slot of
 * kInvalidEntry, or a lookup in a table without codes).
 */
bool TExploder::Decode(const TDecodeTable& table, TDecodeEntry& entry) {
  if (table.Empty()) return false;
  uint32_t& bitBuf = state.BitBuf;
  uint16_t& bitCount = state.BitCount;
  state.NeedBits(table.rootBits, bitBuf, bitCount);
  entry = table.blocks[0][~bitBuf & ((1u << table.rootBits) - 1)];
  while (entry.op > kLiteralEntry) {
    if (entry.op == kInvalidEntry) return false;
    TDecompressState::DumpBits(entry.bits, bitBuf, bitCount);
    int subBits = entry.op - kLiteralEntry;
    state.NeedBits(subBits, bitBuf, bitCount);
    entry = table.blocks[entry.value][~bitBuf & ((1u << subBits) - 1)];
  }
  TDecompressState::DumpBits(entry.bits, bitBuf, bitCount);
  return true;
}

/*
 * ExplodeLiterals and ExplodeRaw in one loop: a 1 bit is a literal (from
 * the literal tree, or 8 raw bits without one), a 0 bit a match: the low
 * distance bits raw, the high ones from the distance tree, then the length
 * from the length tree (code 63 adds 8 more bits).  The loop runs while the
 * budget (the low 32 bits of the entry's size) lasts.  An invalid code
 * ends it at once, the bytes since the last window copy unwritten: the
 * routine returns as usual, with the entry's damage naming the code, and
 * the driver's verdict rejects the entry.
 */
void TExploder::Run(bool literalTree, int distanceLowBits) {
  auto budget = static_cast<int32_t>(static_cast<uint32_t>(state.TargetSize));
  TDecodeEntry entry{};
  auto decoded = [this, &entry](const TDecodeTable& table) {
    if (Decode(table, entry)) return true;
    state.Damage = texts::kInvalidImplodeCode;
    return false;
  };
  while (budget > 0) {
    if (Bits(1) == 1) {
      if (literalTree) {
        if (!decoded(literals)) return;
        window.Put(static_cast<uint8_t>(entry.value));
      } else {
        window.Put(static_cast<uint8_t>(Bits(8)));
      }
      --budget;
      continue;
    }
    uint32_t low = Bits(distanceLowBits);
    if (!decoded(distances)) return;
    auto distance = static_cast<int32_t>(entry.value + low);
    if (!decoded(lengths)) return;
    int32_t length = entry.value;
    if (entry.op != 0) length += static_cast<int32_t>(Bits(entry.op));
    budget -= length;
    window.CopyMatch(distance, length);
  }
  window.Finish();
}

}  // namespace

/*
 * Implode is LZ77 over a 4 KB or 8 KB dictionary (flag bit 1) with up to
 * three Shannon-Fano trees: literals (only with flag bit 2), lengths and
 * distances, sent in that order before the data.  With a literal tree the
 * shortest match is 3, without one 2.  A tree that is bad, over-subscribed
 * or incomplete (a single code of length 1 excepted) ends the entry before
 * any output, with the entry's damage naming it; the CRC verdict then
 * rejects it.  The tables live on the heap and go with the exploder.
 */
void Explode(TDecompressState& state) {
  const uint16_t flags = state.Host().WorkEntry().Flags;
  const bool literalTree = (flags & layout::flags::kExplodeOption2) != 0;
  const int distanceLowBits = (flags & layout::flags::kExplodeOption1) != 0 ? 7 : 6;
  const int distanceWidth = state.CompressedLeft > kWideDistanceFrom ? kWideDistanceWidth : kDistanceWidth;
  TExploder implode{state, TSlidingWindow(state, kWindowSize), {}, {}, {}};
  const TImplodeValues values(literalTree ? 3 : 2, distanceLowBits);

  bool trees = (!literalTree ||
                implode.BuildTree(kLiteralCodes, {.literals = kLiteralCodes}, kLiteralWidth, implode.literals)) &&
               implode.BuildTree(kLengthCodes, {0, values.lengthBases, values.lengthExtras}, kLengthWidth,
                                 implode.lengths) &&
               implode.BuildTree(kDistanceCodes, {0, values.distanceBases, values.distanceExtras}, distanceWidth,
                                 implode.distances);
  if (trees) implode.Run(literalTree, distanceLowBits);
  state.FlushOutput();
}

}  // namespace zip
