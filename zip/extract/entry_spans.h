// The stretch of the archive each entry claims, and the check that no two
// entries share one: entries whose data overlap let a small archive decode
// one stream over and over into many large files (a ZIP bomb).
#pragma once

#include <cstdint>
#include <vector>

#include "zip/records/sorted_zip.h"

namespace zip {

class TEntrySpans {
 public:
  // Takes the least every entry of the directory claims: its local header's
  // 30 fixed bytes and its compressed data, from its local offset on its
  // part. EOverlappedEntries when two of these overlap.
  explicit TEntrySpans(const TSortedZip& entries);

  // The entry's whole claim, now that localSize (the local header with its
  // name and extra field) is known: EOverlappedEntries when it reaches into
  // the claim of the entry that follows it.
  void CheckEntry(const TZipHeaderInfo& entry, int64_t localSize) const;

 private:
  struct Span {
    uint32_t disk;
    uint64_t start;
    uint64_t end;  // one past the last byte, capped at the largest offset
  };
  static bool Before(const Span& a, const Span& b);  // by part, then by start
  static Span SpanOf(const TZipHeaderInfo& entry, uint64_t localSize);

  std::vector<Span> spans_;  // by part, then by start
};

}  // namespace zip
