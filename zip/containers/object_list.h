// An owning list of objects (indices from 0). It frees its items only while
// OwnsItems is set, and only in FreeItem/FreeAll: Clear never frees.
#pragma once

#include <cstdint>
#include <string>

#include "platform/persistent.h"
#include "platform/stream.h"

namespace zip {

using platform::TPersistent;

constexpr int32_t kMaxListSize = 0x1FFFFFFE;

class TObjectList : public TPersistent {
 public:
  TObjectList();
  ~TObjectList() override;  // FreeAll, then Clear
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  bool OwnsItems = true;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  void SetCount(int32_t n);
  void SetCapacity(int32_t n);

  TPersistent* Get(int32_t index) const;
  virtual void Put(int32_t index, TPersistent* item);
  virtual int32_t Add(TPersistent* item);
  virtual void Insert(int32_t index, TPersistent* item);
  virtual int32_t IndexOf(const TPersistent* item) const;
  virtual void Clear();
  void FreeAll();
  virtual void FreeItem(TPersistent* item);
  virtual TPersistent* First() const;
  virtual TPersistent* Last() const;
  virtual TPersistent* Neighbour(const TPersistent* item, bool forward) const;

  // The stored form (see object_list.cpp); "ObjectContainer" property.
  virtual void ReadFromStream(platform::TStream& stream);
  virtual void WriteToStream(platform::TStream& stream) const;
  void DefineProperties(platform::TFiler& filer) override;

 protected:
  // Raises EListError "List index out of bounds (%d)".
  [[noreturn]] virtual void ListError(int32_t index) const;
  virtual void Grow();
  // Shifts items up from index and stores item there (no sorting rules).
  void InsertAt(int32_t index, TPersistent* item);

 private:
  TPersistent** items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace zip
