#include "zip/containers/sorted_object_list.h"

#include "platform/errors.h"

namespace zip {

TSortedObjectList::TSortedObjectList(TDuplicateMode duplicates) : Duplicates(duplicates) {}

const TPersistent* TSortedObjectList::GetKey(const TPersistent* item) const { return item; }

// A binary search that reports where the key is or would go. Without
// dmAccept the first equal item it meets ends the search; with dmAccept it
// goes on to the leftmost equal item, so that an accepted duplicate is
// inserted before its equals.
bool TSortedObjectList::Find(const TPersistent* key, int32_t& index) const {
  bool found = false;
  int32_t lo = 0;
  int32_t hi = Count() - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) >> 1;
    int c = Compare(GetKey(Get(mid)), key);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (Duplicates != dmAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TSortedObjectList::Insert(int32_t, TPersistent* item) {
  int32_t index = 0;
  if (Find(GetKey(item), index)) {
    if (Duplicates == dmIgnore) return;
    if (Duplicates == dmError) throw platform::EListError("Duplicate Object index");
  }
  InsertAt(index, item);
}

int32_t TSortedObjectList::Add(TPersistent* item) {
  Insert(0, item);
  return 0;
}

int32_t TSortedObjectList::IndexOf(const TPersistent* item) const {
  int32_t index = 0;
  return Find(GetKey(item), index) ? index : -1;
}

void TSortedObjectList::Put(int32_t, TPersistent*) {
  throw platform::EListError("Cannot <Put> an Object in a sorted list!");
}

// The stored form: the Duplicates byte, then the plain list's form (whose
// loading goes through Add, so the items come back sorted).
void TSortedObjectList::ReadFromStream(platform::TStream& stream) {
  uint8_t duplicates = 0;
  stream.ReadBuffer(&duplicates, 1);
  Duplicates = static_cast<TDuplicateMode>(duplicates);
  TObjectList::ReadFromStream(stream);
}

void TSortedObjectList::WriteToStream(platform::TStream& stream) const {
  uint8_t duplicates = Duplicates;
  stream.WriteBuffer(&duplicates, 1);
  TObjectList::WriteToStream(stream);
}

}  // namespace zip
