// Matching of entry names against the selection patterns of the extraction
// driver. Both texts are lowered (ASCII letters only) and compared byte by
// byte as unsigned values:
//
//   *        any run of bytes, the empty run included
//   ?        any one byte
//   <abx-z>  one byte of the set; "<!...>" or "<^...>" one byte outside it
//   *<set>   a run whose every byte is in the set (outside it when the set
//            is inverted): possibly empty when more pattern follows, at
//            least one byte when it ends the pattern
//
// A malformed pattern (a set without its ">", an empty set, a range with
// nothing after its "-") matches nothing; the matcher never raises.
#include "zip/containers/wildcard.h"

#include <bitset>
#include <cstdint>
#include <string>

#include "platform/text.h"

namespace zip {

namespace {

enum class TMatch { Undecided, Match, NoMatch, NameTooShort, BadSet, BadPattern };

using Bytes = std::string_view;

uint8_t At(Bytes text, size_t i) { return static_cast<uint8_t>(text[i]); }

struct TByteSet {
  std::bitset<256> members;
  bool inverted = false;
  bool Accepts(uint8_t byte) const { return members[byte] != inverted; }
};

// Once the name is used up, what is left of the pattern matches only when
// it is nothing but stars, each matching the empty run.
bool OnlyStars(Bytes pattern) { return pattern.find_first_not_of('*') == Bytes::npos; }

TMatch MatchFrom(Bytes p, Bytes t);

// The set of a star followed by "<...>". start is just after the "<"; next
// receives the index just after the closing ">". A byte, "-" and a third
// byte add the range between the first and the third (nothing when the third
// is below the first). A set not closed by ">" comes out empty.
TByteSet BuildSet(Bytes p, size_t start, size_t& next) {
  TByteSet set;
  size_t k = start;
  if (k < p.size() && (p[k] == '!' || p[k] == '^')) {
    set.inverted = true;
    ++k;
  }
  while (k < p.size() && p[k] != '>') {
    uint8_t first = At(p, k);
    if (k + 2 < p.size() && p[k + 1] == '-') {
      for (unsigned byte = first; byte <= At(p, k + 2); ++byte) set.members.set(byte);
      k += 3;
    } else {
      set.members.set(first);
      ++k;
    }
  }
  if (k >= p.size()) {
    set.members.reset();
    next = p.size();
    return set;
  }
  next = k + 1;
  return set;
}

// A one-byte set at p[i] == '<' tested against byte. On success next is the
// index after its ">" and the result is Undecided (matching goes on).
TMatch MatchOneByteSet(Bytes p, size_t i, uint8_t byte, size_t& next) {
  size_t k = i + 1;
  bool inverted = false;
  if (k < p.size() && (p[k] == '!' || p[k] == '^')) {
    inverted = true;
    ++k;
  }
  bool member = false;
  bool hasItems = false;
  for (;;) {
    if (k >= p.size()) return TMatch::BadPattern;
    if (p[k] == '>') break;
    hasItems = true;
    uint8_t low = At(p, k);
    if (k + 1 < p.size() && p[k + 1] == '-') {
      if (k + 2 >= p.size() || p[k + 2] == '>') return TMatch::BadPattern;
      if (low <= byte && byte <= At(p, k + 2)) member = true;
      k += 3;
    } else {
      if (byte == low) member = true;
      ++k;
    }
  }
  if (!hasItems) return TMatch::BadPattern;
  next = k + 1;
  return member != inverted ? TMatch::Undecided : TMatch::NoMatch;
}

bool IsMalformed(TMatch r) { return r == TMatch::BadPattern || r == TMatch::BadSet; }

// A plain star: p starts with the star, t (the rest of the name) is not
// empty. Leading stars and question marks are taken first; then every
// position of t where the rest of the pattern can start is tried.
TMatch MatchAfterStar(Bytes p, Bytes t) {
  size_t i = 0;
  size_t j = 0;
  while (i < p.size() && (p[i] == '*' || p[i] == '?') && j < t.size()) {
    if (p[i] == '?') ++j;
    ++i;
  }
  if (j >= t.size()) return OnlyStars(p.substr(i)) ? TMatch::Match : TMatch::NoMatch;
  if (i >= p.size()) return TMatch::Match;
  Bytes rest = p.substr(i);
  for (; j < t.size(); ++j) {
    if (rest[0] == t[j] || rest[0] == '<') {
      TMatch r = MatchFrom(rest, t.substr(j));
      if (r == TMatch::Match || IsMalformed(r)) return r;
    }
  }
  return TMatch::NoMatch;
}

// A star with a set: p is the pattern after the set's ">" (possibly empty),
// t the rest of the name (not empty). The run grows one byte at a time while
// its bytes pass the set; at each length the rest of the pattern is tried.
TMatch MatchAfterStarSet(Bytes p, Bytes t, const TByteSet& set) {
  for (size_t j = 0;; ++j) {
    if (j == t.size()) return p.empty() || OnlyStars(p) ? TMatch::Match : TMatch::NoMatch;
    if (!p.empty() && (p[0] == t[j] || p[0] == '<' || p[0] == '?' || p[0] == '*')) {
      TMatch r = MatchFrom(p, t.substr(j));
      if (r == TMatch::Match || IsMalformed(r)) return r;
    }
    if (!set.Accepts(At(t, j))) return TMatch::NoMatch;
  }
}

TMatch MatchFrom(Bytes p, Bytes t) {
  size_t i = 0;
  size_t j = 0;
  while (i < p.size()) {
    if (j >= t.size()) return OnlyStars(p.substr(i)) ? TMatch::Match : TMatch::NameTooShort;
    switch (p[i]) {
      case '*':
        if (i + 1 < p.size() && p[i + 1] == '<') {
          size_t next = 0;
          TByteSet set = BuildSet(p, i + 2, next);
          if (set.members.none()) return TMatch::BadSet;
          return MatchAfterStarSet(p.substr(next), t.substr(j), set);
        }
        return MatchAfterStar(p.substr(i), t.substr(j));
      case '<': {
        size_t next = 0;
        TMatch r = MatchOneByteSet(p, i, At(t, j), next);
        if (r != TMatch::Undecided) return r;
        i = next;
        ++j;
        break;
      }
      case '?':
        ++i;
        ++j;
        break;
      default:
        if (p[i] != t[j]) return TMatch::NoMatch;
        ++i;
        ++j;
    }
  }
  return j >= t.size() ? TMatch::Match : TMatch::NoMatch;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Lowering leaves the second bytes of GBK characters alone, so two
  // different Chinese characters never match each other.
  std::string p = platform::AnsiLowerCase(pattern);
  std::string t = platform::AnsiLowerCase(name);
  if (p == "*") return true;
  return MatchFrom(p, t) == TMatch::Match;
}

}  // namespace zip
