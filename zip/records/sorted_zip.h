// The entry list, sorted by one of the sort modes.
#pragma once

#include <cstdint>

#include "zip/containers/sorted_object_list.h"
#include "zip/records/zip_header_info.h"

namespace zip {

// Each mode picks the comparison Compare uses; ByDate, the size modes and ByRate never return 0,
// and ByNone orders by disk start, then local offset.
enum TZipSortMode : uint8_t {
  ByName = 0,
  ByFileName = 1,
  ByDirectoryName = 2,
  ByDate = 3,
  ByCompressedSize = 4,
  ByUnCompressedSize = 5,
  ByRate = 6,
  ByNone = 7,
};

class TSortedZip : public TSortedObjectList {
 public:
  explicit TSortedZip(TDuplicateMode duplicates);

  // Starts as archive order; Compare reads it on every call.
  TZipSortMode SortMode = ByNone;

  int Compare(const TPersistent* key1, const TPersistent* key2) const override;
  TZipHeaderInfo* Entry(int32_t index) const { return static_cast<TZipHeaderInfo*>(Get(index)); }
};

}  // namespace zip
