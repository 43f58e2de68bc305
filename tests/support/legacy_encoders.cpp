/*
 * Encoders for the legacy ZIP methods Shrink, Reduce and Implode, so that tests can make streams
 * of those methods. Each writes through BitWriter, which packs bits least significant first, and
 * calls Finish to pad the last byte. Shrink is LZW over a table that copies the decoder's, partial
 * clears included. Reduce and Implode both start from FindMatches' LZ77 tokens, with window and
 * length limits taken from each method's parameters. The flags from ImplodeFlags must come from
 * the same ImplodeOptions that were given to Implode.
 */
#include "tests/support/legacy_encoders.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <queue>
#include <stdexcept>

namespace testing_support {

void BitWriter::Put(uint32_t value, int bits) {
  for (int i = 0; i < bits; ++i) {
    // Each bit of value, lowest first, goes to the next free position of the pending byte. For
    // example, Put(5, 3) then Put(1, 5) gives the byte 0x0D.
    buffer_ |= ((value >> i) & 1u) << count_;
    if (++count_ == 8) {
      out_.push_back(static_cast<char>(buffer_));
      buffer_ = 0;
      count_ = 0;
    }
  }
}

void BitWriter::PutReversed(uint32_t code, int bits) {
  // Sends the code's most significant bit first, for codes that a decoder reads bit by bit from
  // the top: 0b110 over 3 bits goes out as 1, 1, 0.
  for (int i = bits - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
}

std::string BitWriter::Finish() {
  // Pads with zero bits up to a byte boundary. After this, count_ is 0, so a second call returns
  // the same bytes.
  if (count_ > 0) Put(0, 8 - count_);
  return out_;
}

// ---- Shrink ----

namespace {

// 8192 is 1 << 13: send widens while a code reaches 1 << codeSize, so codes never need more than
// 13 bits.
constexpr int kShrinkCodes = 8192;
// Codes 0 to 255 stand for bytes, and 256 is the control code (256,1 widens; 256,2 clears).
constexpr int kFirstFreeCode = 257;

/*
 * The encoder keeps the decoder's table exactly (prefix numbers included,
 * -1 for free), so that its partial clears free the same codes. A clear
 * can free the prefix of a code above the next free one; such an orphan
 * keeps its slot, as in the decoder, but leaves the lookup, so it is never
 * sent.
 */
struct ShrinkTable {
  std::vector<int32_t> prefix = std::vector<int32_t>(kShrinkCodes, -1);
  std::vector<uint8_t> suffix = std::vector<uint8_t>(kShrinkCodes, 0);
  std::map<std::pair<int32_t, uint8_t>, int32_t> lookup;
  int32_t nextFree = kFirstFreeCode;

  // Skips slots that are still in use, such as orphans kept by a partial clear, so nextFree always
  // lands on a free slot.
  void Advance() {
    while (nextFree < kShrinkCodes && prefix[static_cast<size_t>(nextFree)] != -1) ++nextFree;
  }
  // Once the table is full, Add does nothing, and the pair is simply not learned.
  void Add(int32_t w, uint8_t c) {
    if (nextFree >= kShrinkCodes) return;
    prefix[static_cast<size_t>(nextFree)] = w;
    suffix[static_cast<size_t>(nextFree)] = c;
    // A prefix that is a byte or a live code makes the new code reachable. A freed prefix, such as
    // w freed by a full-table clear just before, makes an orphan.
    if (w < 256 || prefix[static_cast<size_t>(w)] != -1) lookup[{w, c}] = nextFree;  // else an orphan
    ++nextFree;
    Advance();
  }
  // First marks every code in use that serves as another code's prefix, then frees every code
  // below nextFree that is no one's prefix. The lookup is then rebuilt, and nextFree drops to the
  // lowest free slot.
  void PartialClear() {
    std::vector<bool> parent(kShrinkCodes, false);
    for (int32_t code = kFirstFreeCode; code < nextFree; ++code)
      if (prefix[static_cast<size_t>(code)] >= kFirstFreeCode) parent[static_cast<size_t>(prefix[static_cast<size_t>(code)])] = true;
    for (int32_t code = kFirstFreeCode; code < nextFree; ++code)
      if (!parent[static_cast<size_t>(code)]) prefix[static_cast<size_t>(code)] = -1;
    lookup.clear();
    std::vector<int> valid(kShrinkCodes, 0);  // 0 unknown, 1 valid, 2 orphan
    // Memoized walk down the prefix chain. A code is valid only if the chain reaches a byte
    // without meeting a free slot or the code itself; a self-prefix is counted as an orphan, which
    // stops the walk.
    std::function<bool(int32_t)> isValid = [&](int32_t code) {
      if (code < 256) return true;
      int& v = valid[static_cast<size_t>(code)];
      if (v == 0) v = prefix[static_cast<size_t>(code)] >= 0 && prefix[static_cast<size_t>(code)] != code &&
                              isValid(prefix[static_cast<size_t>(code)]) ? 1 : 2;
      return v == 1;
    };
    // Scans the whole table, not only up to the old nextFree, so codes kept above it stay
    // findable.
    for (int32_t code = kFirstFreeCode; code < kShrinkCodes; ++code)
      if (prefix[static_cast<size_t>(code)] != -1 && isValid(code))
        lookup[{prefix[static_cast<size_t>(code)], suffix[static_cast<size_t>(code)]}] = code;
    nextFree = kFirstFreeCode;
    Advance();
  }
};

}  // namespace

// Greedy LZW: w grows while the pair of w and the next byte is in the lookup. Otherwise w is sent,
// the pair is added, and the match restarts at that byte. Empty input gives empty output.
std::string Shrink(const std::string& data, const ShrinkOptions& options) {
  BitWriter out;
  if (data.empty()) return out.Finish();
  int codeSize = 9;
  auto send = [&](int32_t code) {
    // For example, at width 9, code 512 is preceded by 256 and 1, each in 9 bits, and is itself
    // sent in 10 bits. The width only ever grows.
    while (code >= (1 << codeSize)) {  // 256,1: one bit more from here on
      out.Put(256, codeSize);
      out.Put(1, codeSize);
      ++codeSize;
    }
    out.Put(static_cast<uint32_t>(code), codeSize);
  };
  ShrinkTable table;
  int32_t w = static_cast<uint8_t>(data[0]);
  for (size_t i = 1; i < data.size(); ++i) {
    auto c = static_cast<uint8_t>(data[i]);
    auto found = table.lookup.find({w, c});
    if (found != table.lookup.end()) {
      w = found->second;
      continue;
    }
    send(w);
    // A full table is cleared at once. An early clear waits for a byte
    // code, which it cannot free: the code added next names it as prefix.
    if (table.nextFree >= kShrinkCodes || (table.nextFree >= options.clearAt && w < 256)) {
      // The clear is sent at the current width; codeSize is not reset.
      out.Put(256, codeSize);
      out.Put(2, codeSize);
      table.PartialClear();
    }
    // After a full-table clear, w may be freed, and the new code is then an orphan.
    table.Add(w, c);
    w = c;
  }
  send(w);
  return out.Finish();
}

// ---- LZ77 matches ----

std::vector<Token> FindMatches(const std::string& data, const MatchOptions& options) {
  constexpr int kHashBits = 15;
  // With zerosBeforeStart, maxDistance zero bytes are put before the data and hashed. Matches may
  // then copy from zeros ahead of the first byte, while tokens cover only the data, since pos
  // starts at lead.
  const size_t lead = options.zerosBeforeStart ? static_cast<size_t>(options.maxDistance) : 0;
  std::string ext(lead, '\0');
  ext += data;
  std::vector<int32_t> head(1u << kHashBits, -1);
  std::vector<int32_t> prev(ext.size(), -1);
  // Hashes three bytes into 15 bits. Callers check that p + 2 is inside ext.
  auto hash = [&](size_t p) {
    return ((static_cast<uint8_t>(ext[p]) << 10) ^ (static_cast<uint8_t>(ext[p + 1]) << 5) ^
            static_cast<uint8_t>(ext[p + 2])) & ((1u << kHashBits) - 1);
  };
  auto insert = [&](size_t p) {
    // The last two positions have no three bytes to hash and are never inserted.
    if (p + 2 >= ext.size()) return;
    uint32_t h = hash(p);
    prev[p] = head[h];
    head[h] = static_cast<int32_t>(p);
  };
  for (size_t p = 0; p < lead; ++p) insert(p);
  std::vector<Token> tokens;
  size_t pos = lead;
  while (pos < ext.size()) {
    int bestLength = 0, bestDistance = 0;
    if (pos + 2 < ext.size()) {
      int steps = options.chainLimit;
      // The chain runs from newest to oldest, so distances only grow, and the first candidate
      // beyond maxDistance ends the search. At most chainLimit candidates are tried.
      for (int32_t cand = head[hash(pos)]; cand >= 0 && steps-- > 0; cand = prev[static_cast<size_t>(cand)]) {
        auto distance = static_cast<int>(pos - static_cast<size_t>(cand));
        if (distance > options.maxDistance) break;
        int length = 0;
        // A match may run past pos into the bytes it is copying, which LZ77 allows. It stops at
        // maxLength or at the end of the data.
        while (length < options.maxLength && pos + static_cast<size_t>(length) < ext.size() &&
               ext[static_cast<size_t>(cand) + static_cast<size_t>(length)] == ext[pos + static_cast<size_t>(length)])
          ++length;
        // A strict comparison keeps the nearest of equally long candidates.
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
        }
      }
    }
    if (bestLength >= options.minLength) {
      tokens.push_back({0, bestLength, bestDistance});
      // Every position covered by a match is inserted, so later matches can start inside it.
      for (int k = 0; k < bestLength; ++k) insert(pos++);
    } else {
      tokens.push_back({static_cast<uint8_t>(ext[pos]), 0, 0});
      insert(pos++);
    }
  }
  return tokens;
}

// ---- Reduce ----

namespace {

constexpr uint8_t kEscape = 144;

// The bits needed to index a set of size entries, at least one: size 1 gives 1, 3 gives 2, and 32
// gives 5.
int IndexBits(int size) {
  int bits = 1;
  while ((1 << bits) < size) ++bits;
  return bits;
}

// The run-length layer: literals (144 as 144, 0) and matches as 144, V,
// [extra length], distance low byte.
std::vector<uint8_t> RunLengthLayer(const std::string& data, const ReduceOptions& options) {
  const int f = options.factor;
  const int mask = 0xFF >> f;
  // V's low 8 - f bits hold the length, and its top f bits hold the high part of distance - 1. For
  // f = 2, mask is 63, the window is 1024 and the longest match is 321.
  MatchOptions match{.minLength = 3, .maxLength = mask + 255 + 3, .maxDistance = 256 << f,
                     .zerosBeforeStart = options.zerosBeforeStart};
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  auto literal = [&](uint8_t b) {
    bytes.push_back(b);
    if (b == kEscape) bytes.push_back(0);
  };
  for (const Token& t : FindMatches(data, match)) {
    if (t.length == 0) {
      literal(t.literal);
      ++pos;
      continue;
    }
    // For example, with f = 2, distance 300 and length 10: high is 1 and n is 7, so V = (1 << 6) |
    // 7 = 71, and the bytes are 144, 71, 43.
    int high = (t.distance - 1) >> 8;
    int n = t.length - 3;
    auto v = static_cast<uint8_t>((high << (8 - f)) | std::min(n, mask));
    // V is zero only for length 3 at a distance of at most 256.
    if (v == 0) {  // 144, 0 would read as the byte 144: send the bytes instead
      for (int k = 0; k < t.length; ++k) literal(static_cast<uint8_t>(data[pos + static_cast<size_t>(k)]));
    } else {
      bytes.push_back(kEscape);
      bytes.push_back(v);
      // A saturated length field is followed by n - mask in an extra byte; maxLength keeps that
      // byte at 255 or below.
      if (n >= mask) bytes.push_back(static_cast<uint8_t>(n - mask));
      bytes.push_back(static_cast<uint8_t>((t.distance - 1) & 0xFF));
    }
    pos += static_cast<size_t>(t.length);
  }
  return bytes;
}

}  // namespace

std::string Reduce(const std::string& data, const ReduceOptions& options) {
  std::vector<uint8_t> bytes = RunLengthLayer(data, options);
  // Follower sets: the most frequent followers of each byte.
  std::vector<std::array<uint32_t, 256>> pairs(256, std::array<uint32_t, 256>{});
  // The previous byte starts as 0, both when counting and when coding, so the first byte is coded
  // against 0's set.
  uint8_t last = 0;
  for (uint8_t c : bytes) {
    ++pairs[last][c];
    last = c;
  }
  std::array<std::vector<uint8_t>, 256> followers;
  for (int x = 0; x < 256; ++x) {
    std::vector<int> order;
    for (int c = 0; c < 256; ++c)
      if (pairs[static_cast<size_t>(x)][static_cast<size_t>(c)] > 0) order.push_back(c);
    // The sort is stable, so followers with equal counts stay in byte order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return pairs[static_cast<size_t>(x)][static_cast<size_t>(a)] > pairs[static_cast<size_t>(x)][static_cast<size_t>(b)];
    });
    order.resize(std::min<size_t>(order.size(), static_cast<size_t>(options.followerSetSize)));
    for (int c : order) followers[static_cast<size_t>(x)].push_back(static_cast<uint8_t>(c));
  }
  BitWriter out;
  for (int x = 255; x >= 0; --x) {
    // The sets are written from byte 255 down to byte 0, each as a 6-bit count followed by its
    // bytes.
    out.Put(static_cast<uint32_t>(followers[static_cast<size_t>(x)].size()), 6);
    for (uint8_t c : followers[static_cast<size_t>(x)]) out.Byte(c);
  }
  last = 0;
  for (uint8_t c : bytes) {
    const std::vector<uint8_t>& set = followers[last];
    auto found = std::find(set.begin(), set.end(), c);
    // With an empty set, the byte goes out plain and no flag is sent. Otherwise a 1 flag precedes
    // a plain byte, and a 0 flag precedes its index in the set.
    if (set.empty()) {
      out.Byte(c);
    } else if (found == set.end()) {
      out.Put(1, 1);
      out.Byte(c);
    } else {
      out.Put(0, 1);
      out.Put(static_cast<uint32_t>(found - set.begin()), IndexBits(static_cast<int>(set.size())));
    }
    last = c;
  }
  return out.Finish();
}

// ---- Implode ----

namespace {

// Code lengths (1 to 16) for every symbol: Huffman over the counts plus
// one, so every symbol has a code, as Implode's trees require; counts are
// halved until no code is longer than 16.
std::vector<uint8_t> CodeLengths(std::vector<uint64_t> counts) {
  // Adding one gives every symbol a code, even one that never occurs.
  for (uint64_t& c : counts) ++c;
  for (;;) {
    using Node = std::pair<uint64_t, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    // 2n slots hold the n leaves and the n - 1 inner nodes, numbered from n up; the root's parent
    // stays -1.
    std::vector<int> parent(2 * counts.size(), -1);
    for (size_t i = 0; i < counts.size(); ++i) queue.push({counts[i], static_cast<int>(i)});
    int next = static_cast<int>(counts.size());
    while (queue.size() > 1) {
      Node a = queue.top();
      queue.pop();
      Node b = queue.top();
      queue.pop();
      parent[static_cast<size_t>(a.second)] = parent[static_cast<size_t>(b.second)] = next;
      queue.push({a.first + b.first, next++});
    }
    std::vector<uint8_t> lengths(counts.size());
    int longest = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
      int depth = 0;
      for (int n = static_cast<int>(i); parent[static_cast<size_t>(n)] >= 0; n = parent[static_cast<size_t>(n)]) ++depth;
      lengths[i] = static_cast<uint8_t>(depth);
      longest = std::max(longest, depth);
    }
    if (longest <= 16) return lengths;
    // Halving flattens the counts, which shortens the deepest codes, and the + 1 keeps every count
    // above zero. The loop retries until no code is longer than 16.
    for (uint64_t& c : counts) c = (c >> 1) + 1;
  }
}

// Implode's codes: the complements of the canonical codes of the lengths.
std::vector<uint32_t> ShannonFanoCodes(const std::vector<uint8_t>& lengths) {
  std::vector<uint32_t> codes(lengths.size());
  uint32_t code = 0;
  int len = 0;
  bool first = true;
  for (int l = 1; l <= 16; ++l)
    for (size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] != l) continue;
      // Canonical assignment: codes go out by length, then by symbol. For example, lengths {1, 2,
      // 2} give 0, 10 and 11, which are stored complemented as 1, 01 and 00.
      if (!first) code = (code + 1) << (l - len);
      first = false;
      len = l;
      codes[s] = ~code & ((1u << l) - 1);
    }
  return codes;
}

// A tree as Implode sends it: a count byte, then runs of up to 16 equal lengths.
void PutTree(BitWriter& out, const std::vector<uint8_t>& lengths) {
  std::vector<uint8_t> runs;
  for (size_t i = 0; i < lengths.size();) {
    size_t j = i;
    while (j < lengths.size() && j - i < 16 && lengths[j] == lengths[i]) ++j;
    // The high nibble is the run length less one, and the low nibble is the bit length less one.
    // Twenty symbols of length 5 give 0xF4, then 0x34, with 1 as the count byte.
    runs.push_back(static_cast<uint8_t>(((j - i - 1) << 4) | (lengths[i] - 1u)));
    i = j;
  }
  out.Byte(static_cast<uint8_t>(runs.size() - 1));
  for (uint8_t b : runs) out.Byte(b);
}

}  // namespace

uint16_t ImplodeFlags(const ImplodeOptions& options) {
  // These two bits tell a decoder which window and tree choice Implode used, so they must come
  // from the same options.
  return static_cast<uint16_t>((options.bigWindow ? 0x0002 : 0) | (options.literalTree ? 0x0004 : 0));
}

std::string Implode(const std::string& data, const ImplodeOptions& options) {
  // With a literal tree, matches start at length 3, otherwise at 2. With lowBits of 7 the window
  // is 8192, with 6 it is 4096.
  const int minLength = options.literalTree ? 3 : 2;
  const int lowBits = options.bigWindow ? 7 : 6;
  MatchOptions match{.minLength = minLength, .maxLength = minLength + 63 + 255, .maxDistance = 64 << lowBits,
                     .zerosBeforeStart = options.zerosBeforeStart};
  std::vector<Token> tokens = FindMatches(data, match);
  std::vector<uint64_t> literalCounts(256), lengthCounts(64), distanceCounts(64);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      ++literalCounts[t.literal];
    } else {
      // Lengths 63 and more above the minimum share the last length code; the rest goes in the
      // extra byte sent after it.
      ++lengthCounts[static_cast<size_t>(std::min(t.length - minLength, 63))];
      // The low lowBits bits of distance - 1 go out raw, and the rest goes through the distance
      // tree. For example, with the big window, distance 1000 gives 103 raw and code 7.
      ++distanceCounts[static_cast<size_t>((t.distance - 1) >> lowBits)];
    }
  }
  std::vector<uint8_t> literalLengths = CodeLengths(literalCounts), lengthLengths = CodeLengths(lengthCounts),
                       distanceLengths = CodeLengths(distanceCounts);
  std::vector<uint32_t> literalCodes = ShannonFanoCodes(literalLengths), lengthCodes = ShannonFanoCodes(lengthLengths),
                        distanceCodes = ShannonFanoCodes(distanceLengths);
  BitWriter out;
  // The trees go out in this order: literal (only with literalTree), length, distance.
  if (options.literalTree) PutTree(out, literalLengths);
  PutTree(out, lengthLengths);
  PutTree(out, distanceLengths);
  for (const Token& t : tokens) {
    if (t.length == 0) {
      out.Put(1, 1);
      if (options.literalTree)
        out.PutReversed(literalCodes[t.literal], literalLengths[t.literal]);
      else
        out.Byte(t.literal);
      continue;
    }
    out.Put(0, 1);
    // A match is sent as: the raw low distance bits, the distance code, the length code, then the
    // extra byte when the length code is 63.
    out.Put(static_cast<uint32_t>(t.distance - 1) & ((1u << lowBits) - 1), lowBits);
    auto d = static_cast<size_t>((t.distance - 1) >> lowBits);
    out.PutReversed(distanceCodes[d], distanceLengths[d]);
    auto l = static_cast<size_t>(std::min(t.length - minLength, 63));
    out.PutReversed(lengthCodes[l], lengthLengths[l]);
    if (l == 63) out.Byte(static_cast<uint8_t>(t.length - minLength - 63));
  }
  return out.Finish();
}

}  // namespace testing_support
