// A sorted list of counted items ordered by their Key.
#pragma once

#include "tests/containers/counted_item.h"
#include "zip/containers/sorted_object_list.h"

namespace containers_test {

class TKeyedList : public zip::TSortedObjectList {
 public:
  using TSortedObjectList::TSortedObjectList;
  int Compare(const platform::TPersistent* key1, const platform::TPersistent* key2) const override {
    int a = static_cast<const TCountedItem*>(key1)->Key;
    int b = static_cast<const TCountedItem*>(key2)->Key;
    return a < b ? -1 : a > b ? 1 : 0;
  }
  TCountedItem* At(int32_t index) const { return static_cast<TCountedItem*>(Get(index)); }
};

}  // namespace containers_test
