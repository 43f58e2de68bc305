// The end record: Zip64 fallbacks of its values, the setters' Zip64 rules,
// the Zip64 records the engine makes and Clear.
#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "zip/records/end_central.h"
#include "zip/records/record_layouts.h"

using testing_support::Bytes;
using zip::TEndCentral;

namespace {

// Copies any byte container into a std::string, so the buffers returned by EnsureZip64End and
// EnsureZip64Locator can be compared directly with strings built by Bytes.
std::string AsString(const auto& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Without a Zip64 record, a getter cannot look anywhere else, so it returns the all-ones marker in
// its stored field unchanged.
TEST(EndRecord, Zip64ValuesStandBehindTheMarkersOnlyWhenTheRecordExists) {
  TEndCentral end;
  end.StoredThisDisk = 0xFFFF;
  end.StoredCentralStartDisk = 0xFFFF;
  end.StoredTotalEntries = 0xFFFF;
  end.StoredCentralOffset = 0xFFFFFFFF;
  EXPECT_EQ(end.ThisDisk(), 0xFFFFu);
  EXPECT_EQ(end.CentralStartDisk(), 0xFFFFu);
  EXPECT_EQ(end.TotalEntries(), 0xFFFFu);
  EXPECT_EQ(end.CentralOffset(), 0xFFFFFFFFu);

  // The record is built field by field in the order the getters read it: signature, record size
  // 44, two version fields, then the two disk numbers, the two entry counts, the directory size
  // and the directory offset.
  const std::string record = Bytes()
                                 .U32(0x06064B50)
                                 .U64(44)
                                 .U16(45)
                                 .U16(45)
                                 .U32(70000)        // this disk
                                 .U32(69999)        // central directory start disk
                                 .U64(5)            // entries on this disk
                                 .U64(0x123456789)  // total entries
                                 .U64(1000)         // central directory size
                                 .U64(0x987654321)  // central directory offset
                                 .Str();
  // EnsureZip64End hands back a writable buffer, so copying over it replaces the fixed contents
  // made by the engine with the values built above.
  auto& zip64 = end.EnsureZip64End();
  std::copy(record.begin(), record.end(), zip64.begin());
  // Each getter now reads the Zip64 value, because its stored field still holds the marker; for
  // example, 0xFFFF in StoredThisDisk turns into 70000.
  EXPECT_EQ(end.ThisDisk(), 70000u);
  EXPECT_EQ(end.CentralStartDisk(), 69999u);
  EXPECT_EQ(end.TotalEntries(), 0x123456789u);
  EXPECT_EQ(end.CentralOffset(), 0x987654321u);

  // Once the stored fields leave the markers, the getters return them again, even though the Zip64
  // record still exists.
  end.StoredThisDisk = 1;
  end.StoredCentralStartDisk = 0;
  end.StoredTotalEntries = 9;
  end.StoredCentralOffset = 0x100;
  EXPECT_EQ(end.ThisDisk(), 1u);
  EXPECT_EQ(end.CentralStartDisk(), 0u);
  EXPECT_EQ(end.TotalEntries(), 9u);
  EXPECT_EQ(end.CentralOffset(), 0x100u);
}

// Each case sets one value and checks two things. The stored field keeps values below the marker.
// The marker itself and anything larger leave the marker there, while the getter still returns the
// whole value from the Zip64 record.
TEST(EndRecord, SettersMoveWhatDoesNotFitIntoTheZip64Record) {
  struct Case {
    const char* what;
    void (*set)(TEndCentral&, uint64_t);
    uint64_t (*get)(const TEndCentral&);
    uint64_t (*stored)(const TEndCentral&);
    uint64_t value, expectStored;
  };
  // SetThisDisk takes 32 bits, so the cast keeps the case value 0x10000 whole; only the 16-bit
  // stored field has to fall back to the marker.
  auto setDisk = [](TEndCentral& e, uint64_t v) { e.SetThisDisk(static_cast<uint32_t>(v)); };
  auto getDisk = [](const TEndCentral& e) -> uint64_t { return e.ThisDisk(); };
  auto storedDisk = [](const TEndCentral& e) -> uint64_t { return e.StoredThisDisk; };
  auto setTotal = [](TEndCentral& e, uint64_t v) { e.SetTotalEntries(v); };
  auto getTotal = [](const TEndCentral& e) -> uint64_t { return e.TotalEntries(); };
  auto storedTotal = [](const TEndCentral& e) -> uint64_t { return e.StoredTotalEntries; };
  auto setOffset = [](TEndCentral& e, uint64_t v) { e.SetCentralOffset(v); };
  auto getOffset = [](const TEndCentral& e) -> uint64_t { return e.CentralOffset(); };
  auto storedOffset = [](const TEndCentral& e) -> uint64_t { return e.StoredCentralOffset; };
  // The stored entry count is 16 bits wide, so 0x12345 already needs the Zip64 record although it
  // fits in 32 bits. The offset's marker is the 32-bit 0xFFFFFFFF.
  const Case cases[] = {
      {"disk fits", setDisk, getDisk, storedDisk, 0xFFFE, 0xFFFE},
      {"disk marker", setDisk, getDisk, storedDisk, 0xFFFF, 0xFFFF},
      {"disk large", setDisk, getDisk, storedDisk, 0x10000, 0xFFFF},
      {"entries fit", setTotal, getTotal, storedTotal, 0xFFFE, 0xFFFE},
      {"entries marker", setTotal, getTotal, storedTotal, 0xFFFF, 0xFFFF},
      {"entries in low 32 bits", setTotal, getTotal, storedTotal, 0x12345, 0xFFFF},
      {"entries in high 32 bits", setTotal, getTotal, storedTotal, 0x100000000, 0xFFFF},
      {"offset fits", setOffset, getOffset, storedOffset, 0xFFFFFFFE, 0xFFFFFFFE},
      {"offset marker", setOffset, getOffset, storedOffset, 0xFFFFFFFF, 0xFFFFFFFF},
      {"offset large", setOffset, getOffset, storedOffset, 0x100000000, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEndCentral end;
    c.set(end, c.value);
    EXPECT_EQ(c.stored(end), c.expectStored);
    EXPECT_EQ(c.get(end), c.value);
    // A Zip64 record must exist exactly when the stored value is a marker, so the "marker" cases
    // prove that storing the marker value itself also creates the record.
    const bool marker = c.expectStored == 0xFFFF || c.expectStored == 0xFFFFFFFF;
    EXPECT_EQ(end.Zip64End() != nullptr, marker);
  }

  // A count that fits is written to an existing Zip64 record as well.
  TEndCentral end;
  // 0x20000 does not fit in 16 bits and creates the record. The later 7 must go into both places,
  // or a reader of the record would still see 0x20000.
  end.SetTotalEntries(0x20000);
  end.SetTotalEntries(7);
  EXPECT_EQ(end.StoredTotalEntries, 7);
  // Reads the 64-bit little-endian count at the total-entries offset of the Zip64 end layout.
  EXPECT_EQ(zip::layout::LeReader(*end.Zip64End()).U64At(zip::layout::zip64_end::kTotalEntries), 7u);
}

TEST(EndRecord, Zip64RecordsTheEngineMakesHaveTheirFixedValues) {
  TEndCentral end;
  // A fresh Zip64 end record holds its signature, size 44, versions 45 and 45, and then 40 zero
  // bytes for the two disks, the two counts, the size and the offset.
  EXPECT_EQ(AsString(end.EnsureZip64End()),
            Bytes().U32(0x06064B50).U64(44).U16(45).U16(45).Raw(std::string(40, '\0')).Str());
  // A fresh locator holds its signature, disk 0, record offset 0 and a total disk count of 1.
  EXPECT_EQ(AsString(end.EnsureZip64Locator()), Bytes().U32(0x07064B50).U32(0).U64(0).U32(1).Str());
  // Made once: a second call keeps what was written.
  end.SetThisDisk(0x10000);
  // SetThisDisk(0x10000) wrote into the record made above. Byte kThisDisk + 2 of that
  // little-endian field is 1 only if the second EnsureZip64End returned that same record and not a
  // new zeroed one.
  EXPECT_EQ(end.EnsureZip64End()[zip::layout::zip64_end::kThisDisk + 2], 1);
}

TEST(EndRecord, ClearResetsEverythingTheArchiveGave) {
  TEndCentral end;
  // Every field is moved off its default, and both Zip64 records are created, so that Clear has
  // something to reset.
  end.Signature = 0;
  end.SetThisDisk(0x10000);
  end.EnsureZip64Locator();
  end.StoredCentralStartDisk = 2;
  end.EntriesThisDisk = 3;
  end.SetTotalEntries(4);
  end.CentralSize = 5;
  end.SetCentralOffset(6);
  end.SetComment("archive comment");
  end.CommentPos = 77;
  end.Clear();
  // Clear puts back the end record signature rather than zeroing it.
  EXPECT_EQ(end.Signature, 0x06054B50u);
  EXPECT_EQ(end.ThisDisk(), 0u);
  EXPECT_EQ(end.CentralStartDisk(), 0u);
  EXPECT_EQ(end.EntriesThisDisk, 0);
  EXPECT_EQ(end.TotalEntries(), 0u);
  EXPECT_EQ(end.CentralSize, 0u);
  EXPECT_EQ(end.CentralOffset(), 0u);
  EXPECT_EQ(end.CommentLength, 0);
  EXPECT_FALSE(end.Comment().has_value());
  EXPECT_EQ(end.CommentPos, 0u);
  // The next archive must not see these behind a genuine 0xFFFF count.
  EXPECT_EQ(end.Zip64End(), nullptr);
  EXPECT_EQ(end.Zip64Locator(), nullptr);
  // A stored 0xFFFF now reads as itself only because Clear dropped the Zip64 record that would
  // otherwise stand behind the marker.
  end.StoredTotalEntries = 0xFFFF;
  EXPECT_EQ(end.TotalEntries(), 0xFFFFu);
}

TEST(EndRecord, CommentIsACopyOrNothing) {
  TEndCentral end;
  end.SetComment("v1.2");
  EXPECT_EQ(end.Comment(), "v1.2");
  EXPECT_EQ(end.CommentLength, 4);
  EXPECT_TRUE(end.HasComment());
  // An empty comment counts as none: the copy is dropped and the length goes back to zero.
  end.SetComment("");
  EXPECT_FALSE(end.Comment().has_value());
  EXPECT_EQ(end.CommentLength, 0);
  EXPECT_FALSE(end.HasComment());
}

}  // namespace
