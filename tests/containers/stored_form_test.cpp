/*
 * Checks how object lists are written to and read back from a stream through a registry of stored
 * classes. The fixture registers a factory, reader and writer for TCountedItem by name before each
 * test and removes them after. Expected bytes are built by hand: a list writes a byte 1, its count
 * as 32 bits, then each item as its class name with a length byte followed by what the registered
 * writer emits. A sorted list puts its duplicate mode first, and DefineProperties wraps the whole
 * form in a named, sized property.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/property_filer.h"
#include "platform/stream.h"
#include "tests/containers/keyed_list.h"
#include "tests/support/bytes.h"
#include "tests/support/expect_throw.h"
#include "tests/support/memory_stream.h"
#include "zip/containers/class_registry.h"
#include "zip/containers/object_list.h"

using containers_test::TCountedItem;
using containers_test::TKeyedList;
using platform::EClassNotFound;
using testing_support::Bytes;
using testing_support::MemoryStream;
using namespace zip;

namespace {

// Derives from TPersistent but is never registered, so writing it must fail on the source class
// lookup.
class TUnregistered : public platform::TPersistent {};

// Registers TCountedItem for the duration of a test: its key as 32 bits,
// its label as a length byte and the bytes.
class StoredForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reader and the writer must mirror each other byte for byte, or a round trip misreads
    // every item that follows.
    RegisterStoredClass("TCountedItem", {[] { return new TCountedItem; },
                                         [](platform::TPersistent& object, platform::TStream& stream) {
                                           auto& item = static_cast<TCountedItem&>(object);
                                           item.Key = static_cast<int>(stream.ReadUInt32LE());
                                           uint8_t length = 0;
                                           stream.ReadBuffer(&length, 1);
                                           item.Label.resize(length);
                                           stream.ReadBuffer(item.Label.data(), length);
                                         },
                                         [](const platform::TPersistent& object, platform::TStream& stream) {
                                           const auto& item = static_cast<const TCountedItem&>(object);
                                           stream.WriteUInt32LE(static_cast<uint32_t>(item.Key));
                                           auto length = static_cast<uint8_t>(item.Label.size());
                                           stream.WriteBuffer(&length, 1);
                                           stream.WriteBuffer(item.Label.data(), length);
                                         }});
  }
  // Removing the registration keeps TCountedItem from staying registered for tests outside this
  // fixture.
  void TearDown() override { UnregisterStoredClass("TCountedItem"); }
};

// The expected bytes of one stored item: 12 is the length of "TCountedItem". For example,
// ItemBytes(-1, "") gives 12, the name, FF FF FF FF and then a zero length byte.
std::string ItemBytes(int key, const std::string& label) {
  return Bytes()
      .U8(12)
      .Raw("TCountedItem")
      .U32(static_cast<uint32_t>(key))
      .U8(static_cast<uint8_t>(label.size()))
      .Raw(label)
      .Str();
}

TEST_F(StoredForm, ListRoundTripHasTheDocumentedBytes) {
  MemoryStream stream;
  {
    TObjectList list;
    list.Add(new TCountedItem(7, "seven"));
    list.Add(new TCountedItem(-1, ""));
    list.WriteToStream(stream);
  }
  // Items appear in insertion order, since TObjectList does not sort.
  EXPECT_EQ(stream.Data(), Bytes().U8(1).U32(2).Str() + ItemBytes(7, "seven") + ItemBytes(-1, ""));

  TObjectList loaded;
  stream.SetPosition(0);
  loaded.ReadFromStream(stream);
  ASSERT_EQ(loaded.Count(), 2);
  // The loaded list made its items through the registered factory, so it owns and frees them.
  EXPECT_TRUE(loaded.OwnsItems);
  EXPECT_EQ(static_cast<TCountedItem*>(loaded.Get(0))->Label, "seven");
  EXPECT_EQ(static_cast<TCountedItem*>(loaded.Get(1))->Key, -1);
}

TEST_F(StoredForm, SortedListStoresItsDuplicateModeFirstAndLoadsSorted) {
  // The stream's mode byte replaces the dmAccept given to the constructor, so the second key-5
  // item is dropped and the keys load sorted as 1 then 5.
  MemoryStream in(Bytes().U8(dmIgnore).U8(1).U32(3).Str() + ItemBytes(5, "b") + ItemBytes(1, "a") +
                  ItemBytes(5, "dup"));
  TKeyedList list(dmAccept);
  list.ReadFromStream(in);  // the ignored duplicate is freed, not leaked
  EXPECT_EQ(list.Duplicates, dmIgnore);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.At(0)->Label, "a");
  EXPECT_EQ(list.At(1)->Label, "b");
  MemoryStream out;
  list.WriteToStream(out);
  // The rewritten form has a count of 2, not the 3 that was read, and holds the items in key
  // order.
  EXPECT_EQ(out.Data(), Bytes().U8(dmIgnore).U8(1).U32(2).Str() + ItemBytes(1, "a") + ItemBytes(5, "b"));
}

TEST_F(StoredForm, ClassErrors) {
  // A class name of length 7 that nothing has registered.
  MemoryStream in(Bytes().U8(1).U32(1).U8(7).Raw("TWidget").Str());
  TObjectList loaded;
  EXPECT_THROW_TEXT(loaded.ReadFromStream(in), EClassNotFound, "Class <TWidget> not registered");

  MemoryStream out;
  TObjectList list;
  list.Add(new TUnregistered);
  EXPECT_THROW_TEXT(list.WriteToStream(out), EClassNotFound, "Source Class <TUnregistered> not registered");
  TObjectList holes;
  // SetCount leaves a null slot, which has no class to name.
  holes.SetCount(1);
  EXPECT_THROW_TEXT(holes.WriteToStream(out), EClassNotFound, "Nil Source Class!");
}

TEST_F(StoredForm, ObjectContainerPropertyRoundTrip) {
  MemoryStream out;
  {
    TKeyedList list(dmError);
    list.Add(new TCountedItem(3, "c"));
    list.Add(new TCountedItem(2, "b"));
    TKeyedList empty(dmAccept);
    platform::TPropertyWriter writer(out);
    // Because the empty list writes nothing, the stream starts with the other list's property.
    empty.DefineProperties(writer);  // an empty list stores nothing
    list.DefineProperties(writer);
  }
  std::string stored = Bytes().U8(dmError).U8(1).U32(2).Str() + ItemBytes(2, "b") + ItemBytes(3, "c");
  // Name length 15, the property name, then the payload size as 32 bits, then the sorted list; 2b
  // precedes 3c even though 3c was added first.
  EXPECT_EQ(out.Data(), Bytes().U8(15).Raw("ObjectContainer").U32(static_cast<uint32_t>(stored.size())).Str() + stored);

  TKeyedList loaded(dmAccept);
  out.SetPosition(0);
  platform::TPropertyReader reader(out);
  loaded.DefineProperties(reader);
  EXPECT_EQ(loaded.Duplicates, dmError);
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.At(1)->Label, "c");
}

TEST(ClassRegistry, RefusesNamesTheStoredFormCannotCarry) {
  EXPECT_THROW(RegisterStoredClass(std::string(64, 'T'), {}), std::invalid_argument);
  EXPECT_EQ(FindStoredClass(std::string(64, 'T')), nullptr);
}

}  // namespace
