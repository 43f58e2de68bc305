#include "zip/decode/decode_table.h"

#include <algorithm>
#include <array>
#include <new>

namespace zip {

namespace {

struct TCodeSet {
  std::array<int, kMaxCodeLength + 1> count{};  // codes of each length
  std::vector<int> order;                         // symbols, shortest code first, ascending within a length
  int shortest = 0;
  int longest = 0;
};

TCodeSet SortCodes(std::span<const uint8_t> lengths) {
  TCodeSet set;
  for (uint8_t len : lengths) ++set.count[len];
  set.count[0] = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len) {
    if (set.count[len] == 0) continue;
    if (set.shortest == 0) set.shortest = len;
    set.longest = len;
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol)
      if (lengths[symbol] == len) set.order.push_back(static_cast<int>(symbol));
  }
  return set;
}

uint32_t Reversed(uint32_t code, int bits) {
  uint32_t out = 0;
  for (int i = 0; i < bits; ++i, code >>= 1) out = (out << 1) | (code & 1);
  return out;
}

TDecodeEntry EntryFor(int symbol, int bits, const TCodeValues& values) {
  if (symbol < values.literals)
    return {.op = kLiteralEntry, .bits = static_cast<uint8_t>(bits), .value = static_cast<uint16_t>(symbol)};
  auto index = static_cast<size_t>(symbol - values.literals);
  return {.op = values.extras[index], .bits = static_cast<uint8_t>(bits), .value = values.bases[index]};
}

std::unique_ptr<TDecodeEntry[]> InvalidBlock(int bits) {
  auto size = static_cast<size_t>(1) << bits;
  std::unique_ptr<TDecodeEntry[]> block(new TDecodeEntry[size]);
  std::fill_n(block.get(), size, TDecodeEntry{.op = kInvalidEntry, .bits = 0, .value = 0});
  return block;
}

// Puts the entry into every slot of a table of `width` bits whose low
// `bits` bits are `index` (the code's bits in the order they are read).
void Spread(TDecodeEntry* block, int width, uint32_t index, int bits, TDecodeEntry entry) {
  for (uint32_t slot = index; slot < (1u << width); slot += 1u << bits) block[slot] = entry;
}

// The canonical code of each symbol in `order`, most significant bit
// first: consecutive values within a length, the shortest codes lowest.
std::vector<uint32_t> CanonicalCodes(const TCodeSet& set, std::span<const uint8_t> lengths) {
  std::vector<uint32_t> codes;
  uint32_t code = 0;
  int len = 0;
  for (int symbol : set.order) {
    int codeLen = lengths[static_cast<size_t>(symbol)];
    if (!codes.empty()) code = (code + 1) << (codeLen - len);
    len = codeLen;
    codes.push_back(code);
  }
  return codes;
}

/*
 * Codes longer than the table's root bits (w) share a first-level slot
 * with every code that has the same first w bits.  They are neighbours in
 * canonical order, and the last of them is the longest, which sizes their
 * sub-table.
 */
void FillTable(const TCodeSet& set, std::span<const uint8_t> lengths, const TCodeValues& values, TDecodeTable& table) {
  const int w = table.rootBits;
  const std::vector<uint32_t> codes = CanonicalCodes(set, lengths);
  auto lengthAt = [&](size_t i) { return static_cast<int>(lengths[static_cast<size_t>(set.order[i])]); };
  auto prefixAt = [&](size_t i) { return codes[i] >> (lengthAt(i) - w); };
  table.blocks.push_back(InvalidBlock(w));
  size_t subBlock = 0;
  int subBits = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    int len = lengthAt(i);
    TDecodeEntry* root = table.blocks[0].get();
    if (len <= w) {
      Spread(root, w, Reversed(codes[i], len), len, EntryFor(set.order[i], len, values));
      continue;
    }
    uint32_t prefix = prefixAt(i);
    if (i == 0 || lengthAt(i - 1) <= w || prefixAt(i - 1) != prefix) {
      size_t last = i;
      while (last + 1 < codes.size() && prefixAt(last + 1) == prefix) ++last;
      subBits = lengthAt(last) - w;
      subBlock = table.blocks.size();
      table.blocks.push_back(InvalidBlock(subBits));
      root[Reversed(prefix, w)] = {.op = static_cast<uint8_t>(kLiteralEntry + subBits),
                                   .bits = static_cast<uint8_t>(w),
                                   .value = static_cast<uint16_t>(subBlock)};
    }
    int rest = len - w;
    Spread(table.blocks[subBlock].get(), subBits, Reversed(codes[i] & ((1u << rest) - 1), rest), rest,
           EntryFor(set.order[i], rest, values));
  }
}

}  // namespace

/*
 * The shape of zlib's puff: count the codes of each length, check them
 * against the code space (each length doubles the codes available and
 * takes those used), then assign canonical codes and fill the tables.
 * Implode transmits Shannon-Fano codes, which are the complements of these
 * canonical codes; the decoder indexes the tables with complemented bits.
 */
TBuildResult BuildDecodeTable(std::span<const uint8_t> lengths, const TCodeValues& values, int rootBits,
                              TDecodeTable& table) {
  table = TDecodeTable{.blocks = {}, .rootBits = rootBits};
  for (uint8_t len : lengths)
    if (len > kMaxCodeLength) return brOverSubscribed;
  TCodeSet set = SortCodes(lengths);
  if (set.order.empty()) return brComplete;  // an empty table: every lookup is invalid
  int left = 1;
  for (int len = 1; len <= kMaxCodeLength; ++len)
    if ((left = 2 * left - set.count[len]) < 0) return brOverSubscribed;
  table.rootBits = std::clamp(rootBits, set.shortest, set.longest);
  try {
    FillTable(set, lengths, values, table);
  } catch (const std::bad_alloc&) {
    table.blocks.clear();
    return brOutOfMemory;
  }
  bool singleShortCode = set.order.size() == 1 && set.longest == 1;
  return left > 0 && !singleShortCode ? brIncomplete : brComplete;
}

}  // namespace zip
