// An object list kept in ascending Compare order of its items' keys, with a
// policy for items whose key is already present.
#pragma once

#include <cstdint>

#include "zip/containers/object_list.h"

namespace zip {

enum TDuplicateMode : uint8_t { dmIgnore = 0, dmAccept = 1, dmError = 2 };

class TSortedObjectList : public TObjectList {
 public:
  explicit TSortedObjectList(TDuplicateMode duplicates);

  TDuplicateMode Duplicates;

  // The key an item sorts by; the item itself unless a derived list says so.
  virtual const TPersistent* GetKey(const TPersistent* item) const;
  // Negative when key1 sorts before key2.
  virtual int Compare(const TPersistent* key1, const TPersistent* key2) const = 0;
  // Binary search; with dmAccept it goes on to the leftmost equal item.
  virtual bool Find(const TPersistent* key, int32_t& index) const;

  // The index is ignored: the position comes from Find. dmIgnore leaves the
  // list unchanged (the caller still owns the item); dmError raises
  // EListError "Duplicate Object index".
  void Insert(int32_t index, TPersistent* item) override;
  // Insert(0, item); returns 0 wherever the item went.
  int32_t Add(TPersistent* item) override;
  int32_t IndexOf(const TPersistent* item) const override;
  // Always EListError "Cannot <Put> an Object in a sorted list!".
  void Put(int32_t index, TPersistent* item) override;

  void ReadFromStream(platform::TStream& stream) override;
  void WriteToStream(platform::TStream& stream) const override;
};

}  // namespace zip
