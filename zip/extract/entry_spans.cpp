#include "zip/extract/entry_spans.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "zip/errors.h"
#include "zip/records/record_layouts.h"

namespace zip {

namespace {

// Sizes read from a crafted directory may be anything: the sum stops at the
// largest offset instead of wrapping round to a small one.
uint64_t AddCapped(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<uint64_t>::max() : sum;
}

}  // namespace

bool TEntrySpans::Before(const Span& a, const Span& b) { return std::tie(a.disk, a.start) < std::tie(b.disk, b.start); }

TEntrySpans::Span TEntrySpans::SpanOf(const TZipHeaderInfo& entry, uint64_t localSize) {
  auto start = static_cast<uint64_t>(entry.LocalOffset());
  uint64_t end = AddCapped(AddCapped(start, localSize), static_cast<uint64_t>(entry.CompressedSize()));
  return {entry.DiskStart(), start, end};
}

/*
 * Each entry claims at least its fixed local header and its compressed
 * bytes; the name and extra field only add to that, so two of these least
 * claims that overlap are sure to belong to overlapping entries.  Entries
 * at one and the same offset are not counted here: the directory reader
 * already keeps only one of them.  Offsets count within their part, so
 * only entries of the same part are compared.
 */
TEntrySpans::TEntrySpans(const TSortedZip& entries) {
  spans_.reserve(static_cast<size_t>(entries.Count()));
  for (int32_t i = 0; i < entries.Count(); ++i) spans_.push_back(SpanOf(*entries.Entry(i), layout::local::kSize));
  std::sort(spans_.begin(), spans_.end(), Before);
  for (size_t i = 1; i < spans_.size(); ++i) {
    const Span& before = spans_[i - 1];
    const Span& after = spans_[i];
    if (before.disk == after.disk && before.start != after.start && after.start < before.end)
      throw EOverlappedEntries(texts::kOverlappedEntries);
  }
}

// The least claims do not overlap, so the only one the whole claim can
// reach into is the next one on the same part.
void TEntrySpans::CheckEntry(const TZipHeaderInfo& entry, int64_t localSize) const {
  Span span = SpanOf(entry, static_cast<uint64_t>(localSize));
  auto next = std::upper_bound(spans_.begin(), spans_.end(), span, Before);
  if (next != spans_.end() && next->disk == span.disk && next->start < span.end)
    throw EOverlappedEntries(texts::kOverlappedEntries);
}

}  // namespace zip
