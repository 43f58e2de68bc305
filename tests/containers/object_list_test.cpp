/*
 * Tests TObjectList's growth, bounds errors, editing and ownership. TCountedItem's static alive
 * counter shows which items a list freed. Lists built by Borrowing do not own their stack items.
 */
#include "zip/containers/object_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/errors.h"
#include "tests/containers/counted_item.h"
#include "tests/support/expect_throw.h"

using containers_test::TCountedItem;
using platform::EListError;
using zip::TObjectList;

namespace {

// A list that borrows the given items: it frees none of them.
std::unique_ptr<TObjectList> Borrowing(std::initializer_list<TCountedItem*> items) {
  auto list = std::make_unique<TObjectList>();
  list->OwnsItems = false;
  for (TCountedItem* item : items) list->Add(item);
  return list;
}

class Grower : public TObjectList {
 public:
  using TObjectList::Grow;
};

// Capacities 0, 4, 8, 16, then plus the rounded square root: 16 plus 4 gives 20, 20 plus 4 (root
// about 4.47) gives 24, 24 plus 5 (root about 4.9) gives 29.
TEST(ObjectList, GrowsBy4Then8ThenTheRoundedSquareRoot) {
  Grower list;
  std::vector<int32_t> seen{list.Capacity()};
  for (int i = 0; i < 6; ++i) {
    list.Grow();
    seen.push_back(list.Capacity());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 4, 8, 16, 20, 24, 29}));
  // Adding grows only when the list is full.
  TObjectList added;
  added.OwnsItems = false;
  TCountedItem item;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 9; ++i) {
    added.Add(&item);
    capacities.push_back(added.Capacity());
  }
  // The fifth add finds 4 slots full and grows to 8; the ninth grows to 16.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 4, 4, 4, 8, 8, 8, 8, 16}));
}

TEST(ObjectList, BadIndicesAndSizesRaiseAndLeaveTheListAlone) {
  TCountedItem a, b;
  auto owner = Borrowing({&a, &b});
  TObjectList& list = *owner;
  EXPECT_THROW_TEXT(list.Get(2), EListError, "List index out of bounds (2)");
  EXPECT_THROW_TEXT(list.Get(-1), EListError, "List index out of bounds (-1)");
  EXPECT_THROW_TEXT(list.Put(2, &a), EListError, "List index out of bounds (2)");
  EXPECT_THROW_TEXT(list.Insert(3, &a), EListError, "List index out of bounds (3)");
  EXPECT_THROW_TEXT(list.SetCapacity(1), EListError, "List index out of bounds (1)");
  // The message shows kMaxListSize + 1 as 536870911.
  EXPECT_THROW_TEXT(list.SetCapacity(zip::kMaxListSize + 1), EListError, "List index out of bounds (536870911)");
  EXPECT_THROW_TEXT(list.SetCount(-1), EListError, "List index out of bounds (-1)");
  EXPECT_THROW_TEXT(list.SetCount(zip::kMaxListSize + 1), EListError, "List index out of bounds (536870911)");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), &a);
  EXPECT_EQ(list.Get(1), &b);

  TObjectList empty;
  EXPECT_THROW_TEXT(empty.First(), EListError, "List index out of bounds (0)");
  // Last on an empty list reports Count - 1, that is -1.
  EXPECT_THROW_TEXT(empty.Last(), EListError, "List index out of bounds (-1)");
}

TEST(ObjectList, InsertPutSetCountAndIndexOf) {
  TCountedItem a, b, c;
  auto owner = Borrowing({&a, &c});
  TObjectList& list = *owner;
  list.Insert(1, &b);
  // After this the list holds a, b, c, a.
  list.Insert(3, &a);  // at Count: appends
  EXPECT_EQ(list.Get(1), &b);
  EXPECT_EQ(list.Get(2), &c);
  EXPECT_EQ(list.IndexOf(&a), 0);  // the first slot holding it
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  list.Put(0, &c);
  EXPECT_EQ(list.First(), &c);
  EXPECT_EQ(list.Last(), &a);
  // Growing the count fills the new slots with nullptr.
  list.SetCount(6);
  EXPECT_EQ(list.Get(5), nullptr);
  EXPECT_GE(list.Capacity(), 6);
  list.SetCount(2);
  // A capacity equal to Count is accepted; one below it throws, as SetCapacity(1) on two items did
  // above.
  list.SetCapacity(2);
  EXPECT_EQ(list.Capacity(), 2);
  EXPECT_EQ(list.Get(1), &b);
}

TEST(ObjectList, Neighbour) {
  TCountedItem a, b, stranger;
  auto owner = Borrowing({&a, &b});
  TObjectList& list = *owner;
  // A null start gives the first item going forward and the last going back; past either end gives
  // nullptr.
  EXPECT_EQ(list.Neighbour(nullptr, true), &a);
  EXPECT_EQ(list.Neighbour(nullptr, false), &b);
  EXPECT_EQ(list.Neighbour(&a, true), &b);
  EXPECT_EQ(list.Neighbour(&b, true), nullptr);
  EXPECT_EQ(list.Neighbour(&a, false), nullptr);
  EXPECT_EQ(list.Neighbour(&b, false), &a);
  EXPECT_THROW_TEXT(list.Neighbour(&stranger, true), EListError, "tObject TCountedItem not in item list");
}

TEST(ObjectList, OnlyAnOwningListFreesAndClearNeverDoes) {
  // alive is static and shared by every test, so it starts from zero here.
  TCountedItem::alive = 0;
  {
    TObjectList list;
    list.Add(new TCountedItem);
    list.Add(new TCountedItem);
    // A null slot is allowed; only the two real items count as alive.
    list.Add(nullptr);
    EXPECT_EQ(TCountedItem::alive, 2);
  }
  EXPECT_EQ(TCountedItem::alive, 0);  // the destructor frees what it owns

  TCountedItem kept;
  {
    TObjectList borrowed;
    borrowed.OwnsItems = false;
    borrowed.Add(&kept);
    // FreeAll on a borrowing list empties it and drops its capacity without deleting kept.
    borrowed.FreeAll();
    EXPECT_EQ(borrowed.Count(), 0);
    EXPECT_EQ(borrowed.Capacity(), 0);
    borrowed.Add(&kept);
  }
  EXPECT_EQ(TCountedItem::alive, 1);

  TObjectList owning;
  auto* item = new TCountedItem;
  owning.Add(item);
  owning.Clear();
  // Two alive: kept and the item Clear let go of.
  EXPECT_EQ(TCountedItem::alive, 2);  // Clear forgets, it does not free
  EXPECT_EQ(owning.Capacity(), 0);
  owning.Add(item);
  // Now owned again, the item is deleted, so only kept remains.
  owning.FreeAll();
  EXPECT_EQ(TCountedItem::alive, 1);
}

}  // namespace
