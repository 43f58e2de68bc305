// The entry model apart from header reading: defaults, the Zip64 rules of
// the 64-bit values, names, comments and Assign.
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "tests/support/memory_stream.h"
#include "tests/support/zip_records.h"
#include "zip/records/end_central.h"
#include "zip/records/zip_header_info.h"

using namespace testing_support;
using zip::TZipHeaderInfo;

namespace {

TEST(Entry, ClearGivesTheDefaultsAndDropsZip64AndComment) {
  TZipHeaderInfo entry;
  // A compressed size above 32 bits creates a Zip64 record, so the test can show that Clear
  // removes it.
  entry.SetCompressedSize(0x100000000);
  entry.SetComment(std::string("c"));
  entry.SetDirectory("d");
  entry.Selected = entry.Marked = true;
  entry.OEMConvert = zip::oemAlways;
  entry.Clear();
  // The defaults after Clear are version made by 45, version needed 20, method 8, a CRC of all
  // ones, internal attributes 1, external attributes 0x20 and the oemNever rule.
  EXPECT_EQ(entry.VersionMadeBy, 45);
  EXPECT_EQ(entry.VersionNeeded, 20);
  EXPECT_EQ(entry.Flags, 0);
  EXPECT_EQ(entry.CompressionMethod, 8);
  EXPECT_EQ(entry.FileDateTime, 0u);
  EXPECT_EQ(entry.Crc32, 0xFFFFFFFFu);
  EXPECT_EQ(entry.CompressedSize(), 0);
  EXPECT_EQ(entry.UncompressedSize(), 0);
  EXPECT_EQ(entry.FileNameLength, 0);
  EXPECT_EQ(entry.CommentLength, 0);
  EXPECT_EQ(entry.DiskStart(), 0u);
  EXPECT_EQ(entry.InternalAttributes, 1);
  EXPECT_EQ(entry.ExternalAttributes, 0x20u);
  EXPECT_EQ(entry.LocalOffset(), 0);
  EXPECT_EQ(entry.Directory(), "");
  EXPECT_EQ(entry.Zip64Record(), nullptr);
  EXPECT_FALSE(entry.Comment().has_value());
  EXPECT_FALSE(entry.Selected || entry.Marked);
  EXPECT_EQ(entry.OEMConvert, zip::oemNever);
}

TEST(Entry, LargeValuesGoToTheZip64Record) {
  struct Case {
    // Each case pairs a 64-bit value with what the 32-bit stored field must hold. Everything from
    // 0xFFFFFFFF up leaves the marker there.
    int64_t value;
    uint32_t stored;
  } cases[] = {
      {0, 0},
      {100, 100},
      {0xFFFFFFFE, 0xFFFFFFFE},
      {0xFFFFFFFF, 0xFFFFFFFF},  // the marker itself cannot be stored
      {0x100000000, 0xFFFFFFFF},
      {0x7FFFFFFF00000001, 0xFFFFFFFF},
  };
  // Member pointers let one loop run every case against both the compressed size and the local
  // offset.
  struct Field {
    const char* name;
    void (TZipHeaderInfo::*set)(int64_t);
    int64_t (TZipHeaderInfo::*get)() const;
    uint32_t TZipHeaderInfo::*stored;
  } fields[] = {
      {"compressed size", &TZipHeaderInfo::SetCompressedSize, &TZipHeaderInfo::CompressedSize,
       &TZipHeaderInfo::StoredCompressedSize},
      {"local offset", &TZipHeaderInfo::SetLocalOffset, &TZipHeaderInfo::LocalOffset,
       &TZipHeaderInfo::StoredLocalOffset},
  };
  for (const Field& f : fields) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(c.value));
      TZipHeaderInfo entry;
      (entry.*f.set)(c.value);
      EXPECT_EQ(entry.*f.stored, c.stored);
      EXPECT_EQ((entry.*f.get)(), c.value);
      const bool zip64 = c.stored == 0xFFFFFFFF;
      // ASSERT stops the case before the record is dereferenced below if its presence is wrong.
      ASSERT_EQ(entry.Zip64Record() != nullptr, zip64);
      if (zip64) {
        // A record created by a setter is an extra block with header id 1 and no data yet.
        EXPECT_EQ(entry.Zip64Record()->HeaderId(), 1);
        EXPECT_EQ(entry.Zip64Record()->DataSize(), 0);
      }
      // Lowering the value again (as decoding does) stores it in the field
      // and leaves the record alone.
      (entry.*f.set)(12);
      EXPECT_EQ(entry.*f.stored, 12u);
      EXPECT_EQ((entry.*f.get)(), 12);
      // Whether the record exists does not change when the value drops, in either direction.
      EXPECT_EQ(entry.Zip64Record() != nullptr, zip64);
    }
  }
}

TEST(Entry, DiskStartComesFromTheRecordOnlyBehindTheMarker) {
  TZipHeaderInfo entry;
  entry.StoredDiskStart = 0xFFFF;
  EXPECT_EQ(entry.DiskStart(), 0xFFFFu);  // no record: the stored value is all there is
  // EnsureZip64Record provides the record whose disk start stands behind the 0xFFFF marker.
  entry.EnsureZip64Record().SetDiskStart(70000);
  EXPECT_EQ(entry.DiskStart(), 70000u);
  // Any stored value other than the marker wins over the record.
  entry.StoredDiskStart = 3;
  EXPECT_EQ(entry.DiskStart(), 3u);
}

TEST(Entry, NameSettersKeepTheLengthAndTheDirectoryForm) {
  TZipHeaderInfo entry;
  // A directory given only as a drive gets a trailing backslash.
  entry.SetDirectory("a:");
  EXPECT_EQ(entry.Directory(), "a:\\");
  entry.SetFileName("b.txt");
  // The length counts directory and file name together: 3 bytes for "a:\" plus 5 for "b.txt" makes
  // 8.
  EXPECT_EQ(entry.FileNameLength, 8);
  // The length is recomputed only when a value changes.
  entry.FileNameLength = 99;
  // Setting the same two values again leaves the hand-set 99 in place, which shows that nothing
  // was recomputed.
  entry.SetFileName("b.txt");
  entry.SetDirectory("a:\\");
  EXPECT_EQ(entry.FileNameLength, 99);
  // An empty directory is a change, so the length is recomputed to the 5 bytes of "b.txt".
  entry.SetDirectory("");
  EXPECT_EQ(entry.Directory(), "");
  EXPECT_EQ(entry.FileNameLength, 5);
  // A directory ending in a character whose second byte is 0x5C still
  // needs its separator.
  entry.SetDirectory("d\\\x83\x5C");
  EXPECT_EQ(entry.Directory(), "d\\\x83\x5C\\");
}

TEST(Entry, CommentsAreCopiesOrNothing) {
  TZipHeaderInfo entry;
  entry.SetComment(std::string("hello"));
  EXPECT_EQ(entry.Comment(), "hello");
  EXPECT_EQ(entry.CommentLength, 5);
  EXPECT_TRUE(entry.HasComment());
  // std::nullopt drops the copy as well as the length.
  entry.SetComment(std::nullopt);
  EXPECT_FALSE(entry.Comment().has_value());
  EXPECT_EQ(entry.CommentLength, 0);
}

TEST(Entry, AssignCopiesTheEntryAsStored) {
  // The header puts markers in the compressed size and the disk, and its Zip64 block supplies
  // 0x100000000 and disk 0x12345 for them.
  MemoryStream stream(CentralHeader({.madeBy = 0x0314,
                                     .flags = 1,
                                     .method = 8,
                                     .compressed = 0xFFFFFFFF,
                                     .disk = 0xFFFF,
                                     .external = 0x81ED0000,
                                     .localOffset = 0x44,
                                     .name = "bin/tool",
                                     .extra = Zip64Block({0x100000000}, 0x12345),
                                     .comment = "cc"}));
  platform::TStream* current = &stream;
  TZipHeaderInfo source;
  // Reading a header leaves the comment unloaded, so it is set by hand to show that Assign copies
  // the loaded text.
  ASSERT_TRUE(source.ReadCentral(current, nullptr));
  source.SetComment(std::string("cc"));
  source.Selected = true;
  // A central read does not touch LocalExtraLength, so a value is set to see it carried over.
  source.LocalExtraLength = 4;

  TZipHeaderInfo copy;
  copy.OEMConvert = zip::oemAlways;
  // Assign copies the stored fields, the names, the Zip64 record bytes, the comment and Selected.
  // It does not copy Marked or the target's own OEM rule.
  copy.Assign(source);
  EXPECT_EQ(copy.VersionMadeBy, 0x0314);
  EXPECT_EQ(copy.Flags, 1);
  EXPECT_EQ(copy.CompressionMethod, 8);
  EXPECT_EQ(copy.FileDateTime, source.FileDateTime);
  EXPECT_EQ(copy.Crc32, source.Crc32);
  EXPECT_EQ(copy.StoredCompressedSize, 0xFFFFFFFFu);
  EXPECT_EQ(copy.CompressedSize(), 0x100000000);
  EXPECT_EQ(copy.UncompressedSize(), 300);
  EXPECT_EQ(copy.DiskStart(), 0x12345u);
  EXPECT_EQ(copy.LocalOffset(), 0x44);
  EXPECT_EQ(copy.ExternalAttributes, 0x81ED0000u);
  EXPECT_EQ(copy.CentralExtraLength, source.CentralExtraLength);
  EXPECT_EQ(copy.LocalExtraLength, 4);
  EXPECT_EQ(copy.FileNameLength, 8);
  EXPECT_EQ(copy.Directory(), "bin\\");
  EXPECT_EQ(copy.FileName(), "tool");
  EXPECT_EQ(copy.Zip64Record()->Bytes, source.Zip64Record()->Bytes);
  EXPECT_EQ(copy.Comment(), "cc");
  EXPECT_TRUE(copy.Selected);
  EXPECT_FALSE(copy.Marked);
  EXPECT_EQ(copy.OEMConvert, zip::oemAlways);  // the entry's own rule stays

  // Reused for an entry without Zip64 values or loaded comment: the own
  // record stays (the markers decide), the old comment does not.
  TZipHeaderInfo plain;
  // This entry has a comment length but no loaded comment, and no Zip64 record.
  plain.CommentLength = 3;
  plain.SetName("x");
  // The copy keeps its old Zip64 record, but the plain entry's stored values are not markers, so
  // the getters return those: 0 for the size and 0 for the disk.
  copy.Assign(plain);
  EXPECT_NE(copy.Zip64Record(), nullptr);
  EXPECT_EQ(copy.CompressedSize(), 0);
  EXPECT_EQ(copy.DiskStart(), 0u);
  // The length comes from the plain entry, while the text loaded earlier is cleared, because the
  // plain entry has none.
  EXPECT_EQ(copy.CommentLength, 3);
  EXPECT_FALSE(copy.Comment().has_value());
  EXPECT_EQ(copy.Directory(), "");
  EXPECT_EQ(copy.FileName(), "x");

  zip::TEndCentral foreign;
  // Assigning from an end record, which is not an entry, raises EConvertError.
  EXPECT_THROW(copy.Assign(foreign), platform::EConvertError);
}

}  // namespace
