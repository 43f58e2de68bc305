#include "zip/containers/sorted_object_list.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "tests/containers/keyed_list.h"
#include "tests/support/expect_throw.h"

using containers_test::TCountedItem;
using containers_test::TKeyedList;
using namespace zip;

namespace {

// Keys and labels in list order, e.g. "1a 2c 2b 3d".
std::string Contents(const TKeyedList& list) {
  std::string text;
  for (int32_t i = 0; i < list.Count(); ++i)
    text += (i ? " " : "") + std::to_string(list.At(i)->Key) + list.At(i)->Label;
  return text;
}

// Adds 2a, 3b, 1c, 2d, 2e in that order.
void AddSample(TKeyedList& list) {
  for (auto [key, label] : {std::pair{2, "a"}, {3, "b"}, {1, "c"}, {2, "d"}, {2, "e"}}) {
    auto item = std::make_unique<TCountedItem>(key, label);
    int32_t before = list.Count();
    EXPECT_EQ(list.Add(item.get()), 0);  // Add reports 0 wherever the item went
    if (list.Count() > before) item.release();
  }
}

TEST(SortedObjectList, DuplicatePolicies) {
  TKeyedList accept(dmAccept);
  AddSample(accept);
  EXPECT_EQ(Contents(accept), "1c 2e 2d 2a 3b");  // the last inserted comes first among equals

  TKeyedList ignore(dmIgnore);
  AddSample(ignore);
  EXPECT_EQ(Contents(ignore), "1c 2a 3b");

  TKeyedList error(dmError);
  error.Add(new TCountedItem(2, "a"));
  TCountedItem duplicate(2, "x");
  EXPECT_THROW_TEXT(error.Add(&duplicate), platform::EListError, "Duplicate Object index");
  EXPECT_EQ(Contents(error), "2a");
}

TEST(SortedObjectList, FindIndexOfInsertAndPut) {
  TKeyedList list(dmAccept);
  for (int key : {10, 20, 20, 20, 30}) list.Add(new TCountedItem(key));
  TCountedItem probe(20);
  int32_t index = -1;
  EXPECT_TRUE(list.Find(&probe, index));
  EXPECT_EQ(index, 1);  // leftmost equal item
  probe.Key = 25;
  EXPECT_FALSE(list.Find(&probe, index));
  EXPECT_EQ(index, 4);
  probe.Key = 99;
  EXPECT_FALSE(list.Find(&probe, index));
  EXPECT_EQ(index, 5);

  // IndexOf finds an equal item, not necessarily the same one.
  EXPECT_EQ(list.IndexOf(list.At(3)), 1);
  EXPECT_EQ(list.IndexOf(&probe), -1);

  list.Insert(0, new TCountedItem(25));  // the index argument is ignored
  EXPECT_EQ(list.At(4)->Key, 25);

  EXPECT_THROW_TEXT(list.Put(0, &probe), platform::EListError, "Cannot <Put> an Object in a sorted list!");

  // Without dmAccept the search stops at the first equal item it meets.
  TKeyedList unique(dmIgnore);
  for (int key : {10, 20, 30, 40, 50, 60, 70}) unique.Add(new TCountedItem(key));
  for (int32_t i = 0; i < unique.Count(); ++i) EXPECT_EQ(unique.IndexOf(unique.At(i)), i);
}

}  // namespace
