#include "zip/containers/object_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/errors.h"
#include "platform/format.h"
#include "zip/containers/class_registry.h"

namespace zip {

using platform::EClassNotFound;
using platform::EListError;
using platform::Format;

TObjectList::TObjectList() = default;

// A derived list that overrides FreeItem must call FreeAll in its own
// destructor: here the override is no longer reachable.
TObjectList::~TObjectList() {
  FreeAll();
  Clear();
}

void TObjectList::ListError(int32_t index) const { throw EListError(Format("List index out of bounds (%d)", index)); }

// Small lists grow by 4 and 8 slots; larger ones by the square root of their
// capacity, so that the number of reallocations stays low without doubling
// the memory of a long entry list.
void TObjectList::Grow() {
  int32_t delta;
  if (capacity_ <= 4)
    delta = 4;
  else if (capacity_ <= 8)
    delta = 8;
  else
    delta = static_cast<int32_t>(std::nearbyint(std::sqrt(static_cast<double>(capacity_))));
  SetCapacity(static_cast<int32_t>(std::min<int64_t>(int64_t{capacity_} + delta, int64_t{kMaxListSize} + 1)));
}

void TObjectList::SetCapacity(int32_t n) {
  if (n == capacity_) return;
  if (n < count_ || n > kMaxListSize) ListError(n);
  TPersistent** slots = nullptr;
  if (n > 0) {
    slots = new TPersistent*[static_cast<size_t>(n)];
    std::copy_n(items_, count_, slots);
  }
  delete[] items_;
  items_ = slots;
  capacity_ = n;
}

void TObjectList::SetCount(int32_t n) {
  if (n < 0 || n > kMaxListSize) ListError(n);
  if (n > capacity_) SetCapacity(n);
  for (int32_t i = count_; i < n; ++i) items_[i] = nullptr;
  count_ = n;
}

TPersistent* TObjectList::Get(int32_t index) const {
  if (index < 0 || index >= count_) ListError(index);
  return items_[index];
}

void TObjectList::Put(int32_t index, TPersistent* item) {
  if (index < 0 || index >= count_) ListError(index);
  items_[index] = item;
}

int32_t TObjectList::Add(TPersistent* item) {
  if (count_ == capacity_) Grow();
  items_[count_] = item;
  return count_++;
}

void TObjectList::Insert(int32_t index, TPersistent* item) {
  if (index < 0 || index > count_) ListError(index);
  InsertAt(index, item);
}

void TObjectList::InsertAt(int32_t index, TPersistent* item) {
  if (count_ == capacity_) Grow();
  if (index < count_)
    std::memmove(items_ + index + 1, items_ + index, sizeof(TPersistent*) * static_cast<size_t>(count_ - index));
  items_[index] = item;
  ++count_;
}

int32_t TObjectList::IndexOf(const TPersistent* item) const {
  for (int32_t i = 0; i < count_; ++i)
    if (items_[i] == item) return i;
  return -1;
}

void TObjectList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

void TObjectList::FreeAll() {
  for (int32_t i = 0; i < count_; ++i) FreeItem(items_[i]);
  Clear();
}

void TObjectList::FreeItem(TPersistent* item) {
  if (OwnsItems) delete item;
}

TPersistent* TObjectList::First() const { return Get(0); }

TPersistent* TObjectList::Last() const { return Get(count_ - 1); }

TPersistent* TObjectList::Neighbour(const TPersistent* item, bool forward) const {
  if (item == nullptr) return forward ? First() : Last();
  int32_t index = IndexOf(item);
  if (index < 0) throw EListError(Format("tObject %s not in item list", item->ClassName().c_str()));
  index += forward ? 1 : -1;
  return index >= 0 && index < count_ ? items_[index] : nullptr;
}

// The stored form: one byte OwnsItems, a 32-bit Count, then per object its
// class name (a length byte and the characters) followed by whatever the
// class's store routine writes. Loaded objects are added to the items
// already in the list.
void TObjectList::ReadFromStream(platform::TStream& stream) {
  uint8_t owns = 0;
  stream.ReadBuffer(&owns, 1);
  OwnsItems = owns != 0;
  auto count = static_cast<int32_t>(stream.ReadUInt32LE());
  for (int32_t i = 0; i < count; ++i) {
    uint8_t length = 0;
    stream.ReadBuffer(&length, 1);
    std::string name(length, '\0');
    stream.ReadBuffer(name.data(), length);
    const TStoredClass* routines = FindStoredClass(name);
    if (routines == nullptr) throw EClassNotFound(Format("Class <%s> not registered", name.c_str()));
    std::unique_ptr<TPersistent> object(routines->create());
    routines->load(*object, stream);
    int32_t before = count_;
    Add(object.get());
    // A sorted list that ignores duplicates may leave the object out; it
    // then still belongs to us and goes with the unique_ptr.
    if (count_ > before) object.release();
  }
}

void TObjectList::WriteToStream(platform::TStream& stream) const {
  uint8_t owns = OwnsItems ? 1 : 0;
  stream.WriteBuffer(&owns, 1);
  stream.WriteUInt32LE(static_cast<uint32_t>(count_));
  for (int32_t i = 0; i < count_; ++i) {
    const TPersistent* item = items_[i];
    if (item == nullptr) throw EClassNotFound("Nil Source Class!");
    std::string name = item->ClassName();
    const TStoredClass* routines = FindStoredClass(name);
    if (routines == nullptr) throw EClassNotFound(Format("Source Class <%s> not registered", name.c_str()));
    // Registration guarantees the name fits the stored form's 63 characters.
    auto length = static_cast<uint8_t>(name.size());
    stream.WriteBuffer(&length, 1);
    stream.WriteBuffer(name.data(), length);
    routines->store(*item, stream);
  }
}

void TObjectList::DefineProperties(platform::TFiler& filer) {
  TPersistent::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "ObjectContainer", [this](platform::TStream& stream) { ReadFromStream(stream); },
      [this](platform::TStream& stream) { WriteToStream(stream); }, count_ > 0);
}

}  // namespace zip
