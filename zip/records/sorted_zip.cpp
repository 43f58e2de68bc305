#include "zip/records/sorted_zip.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/date_time.h"
#include "platform/text.h"
#include "zip/containers/utilities.h"

namespace zip {

namespace {

// Names compare with the ASCII letters folded to upper case and every other
// byte by value; a name that is a prefix of another sorts first.
int CompareNames(const std::string& a, const std::string& b) { return platform::AnsiCompareText(a, b); }

// A date-time that names no calendar date (30 February) counts as 0.
platform::TDateTime CalendarTime(uint32_t dosDateTime) {
  platform::TDateTime result = 0;
  if (!platform::TryDosDateTimeToDateTime(dosDateTime, result)) return 0;
  return result;
}

// Share of the uncompressed size that compression kept: 100 for a stored
// entry, 0 for an empty one.
int Rate(const TZipHeaderInfo& entry) { return PercentOf(entry.CompressedSize(), entry.UncompressedSize()); }

}  // namespace

TSortedZip::TSortedZip(TDuplicateMode duplicates) : TSortedObjectList(duplicates) {}

// The date and size orders never call two entries equal, so Find never
// reports a match in them; ByNone is archive order (part, then offset).
int TSortedZip::Compare(const TPersistent* key1, const TPersistent* key2) const {
  const auto& a = *static_cast<const TZipHeaderInfo*>(key1);
  const auto& b = *static_cast<const TZipHeaderInfo*>(key2);
  switch (SortMode) {
    case ByName:
      return CompareNames(a.Directory() + a.FileName(), b.Directory() + b.FileName());
    case ByFileName:
      return CompareNames(a.FileName(), b.FileName());
    case ByDirectoryName:
      return CompareNames(a.Directory(), b.Directory());
    case ByDate:
      return CalendarTime(b.FileDateTime) > CalendarTime(a.FileDateTime) ? 1 : -1;  // newest first
    case ByCompressedSize:
      return b.CompressedSize() > a.CompressedSize() ? 1 : -1;  // largest first
    case ByUnCompressedSize:
      return b.UncompressedSize() > a.UncompressedSize() ? 1 : -1;
    case ByRate: {
      // Least compressed first. A Zip64 size of 2^63 or more reads as
      // negative and gives a rate far below 0: the difference is taken in 64
      // bits and kept within an int rather than overflow.
      const int64_t difference = int64_t{Rate(b)} - Rate(a);
      return static_cast<int>(std::clamp<int64_t>(difference, INT_MIN, INT_MAX));
    }
    case ByNone:
      if (a.DiskStart() != b.DiskStart()) return a.DiskStart() < b.DiskStart() ? -1 : 1;
      if (a.LocalOffset() == b.LocalOffset()) return 0;
      return a.LocalOffset() > b.LocalOffset() ? 1 : -1;
  }
  return -1;
}

}  // namespace zip
