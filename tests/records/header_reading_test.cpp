// Reading central and local headers into entries: fields, names, name
// conversion, Zip64 values, headers split over two parts, bad data.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/encoding.h"
#include "platform/paths.h"
#include "tests/support/memory_stream.h"
#include "tests/support/zip_builder.h"
#include "tests/support/zip_records.h"
#include "zip/records/zip_header_info.h"

using namespace testing_support;
using namespace std::string_literals;
using zip::TZipHeaderInfo;

namespace {

// Lets each table of cases run against central and local headers alike.
enum class Kind { Central, Local };
const char* Named(Kind kind) { return kind == Kind::Central ? "central" : "local"; }

// Reads one header of the given kind from the stream's current position.
bool ReadHeader(Kind kind, TZipHeaderInfo& entry, MemoryStream& stream) {
  // ReadLocal takes the stream itself. ReadCentral takes the pointer by reference so it can swap
  // in the next part, and a null callback allows no swap.
  if (kind == Kind::Local) return entry.ReadLocal(stream);
  platform::TStream* current = &stream;
  return entry.ReadCentral(current, nullptr);
}

// The header of one kind with the given name, flags and version made by.
std::string HeaderNamed(Kind kind, const std::string& name, uint16_t flags = 0, uint16_t madeBy = 20) {
  // Local headers carry no version made by, so madeBy only reaches central headers.
  if (kind == Kind::Local) return LocalHeader({.flags = flags, .name = name});
  return CentralHeader({.madeBy = madeBy, .flags = flags, .name = name});
}

// Installs an OEM conversion that shows itself (it appends "~") for the
// life of the object, then puts the identity back.
struct MarkingOemConversion {
  MarkingOemConversion() {
    // The appended "~" shows whether a name went through the OEM conversion.
    platform::SetOemToAnsiConversion([](std::string& text) { text += "~"; });
  }
  ~MarkingOemConversion() { platform::SetOemToAnsiConversion(nullptr); }
};

TEST(CentralHeader, FieldsAreTakenAndTheStreamStopsAtTheExtraField) {
  // The extra field is one block with id 0x5455 and five data bytes.
  const std::string extra = ExtraBlock(0x5455, "\x01\x02\x03\x04\x05");
  MemoryStream stream("junk" + CentralHeader({.madeBy = 0x0314,
                                              .needed = 45,
                                              .flags = 0x0009,
                                              .method = 8,
                                              .crc = 0xCAFEBABE,
                                              .compressed = 1234,
                                              .uncompressed = 5678,
                                              .disk = 2,
                                              .internal = 1,
                                              .external = 0x81A40000,
                                              .localOffset = 0x01020304,
                                              .name = "docs/read me.txt",
                                              .extra = extra,
                                              .comment = "note"}) +
                      "after");
  // Starting after the 4 junk bytes makes the recorded central offset 4.
  stream.SetPosition(4);
  TZipHeaderInfo entry;
  entry.LocalExtraLength = 7;  // a central header leaves this alone
  ASSERT_TRUE(ReadHeader(Kind::Central, entry, stream));

  // The read stops right after the 16-byte name: 4 junk bytes, the 46-byte fixed part and the
  // name. The extra field and the comment stay unread.
  EXPECT_EQ(stream.Position(), 4 + 46 + 16);
  EXPECT_EQ(entry.VersionMadeBy, 0x0314);
  EXPECT_EQ(entry.VersionNeeded, 45);
  EXPECT_EQ(entry.Flags, 0x0009);
  // Flags 0x0009 set bit 0, encryption, and bit 3, the data descriptor.
  EXPECT_TRUE(entry.Encrypted());
  EXPECT_TRUE(entry.HasDataDescriptor());
  EXPECT_EQ(entry.CompressionMethod, 8);
  EXPECT_EQ(entry.FileDateTime, kSampleDateTime);
  EXPECT_EQ(entry.Crc32, 0xCAFEBABEu);
  EXPECT_EQ(entry.CompressedSize(), 1234);
  EXPECT_EQ(entry.UncompressedSize(), 5678);
  EXPECT_EQ(entry.FileNameLength, 16);
  // The extra length covers the whole block, its header included.
  EXPECT_EQ(entry.CentralExtraLength, extra.size());
  EXPECT_EQ(entry.LocalExtraLength, 7);
  EXPECT_EQ(entry.CommentLength, 4);
  EXPECT_TRUE(entry.HasComment());
  EXPECT_FALSE(entry.Comment().has_value());  // loaded only on demand
  EXPECT_EQ(entry.DiskStart(), 2u);
  EXPECT_EQ(entry.InternalAttributes, 1);
  EXPECT_EQ(entry.ExternalAttributes, 0x81A40000u);
  EXPECT_EQ(entry.LocalOffset(), 0x01020304);
  // CentralOffset is the position where the header began, just past the junk.
  EXPECT_EQ(entry.CentralOffset, 4u);
  // The stored "/" becomes "\" and the name splits at the last separator.
  EXPECT_EQ(entry.Directory(), "docs\\");
  EXPECT_EQ(entry.FileName(), "read me.txt");
  EXPECT_EQ(entry.Zip64Record(), nullptr);
}

TEST(LocalHeader, FieldsAreTakenAndCentralOnlyFieldsAreZero) {
  MemoryStream stream("xyz" + LocalHeader({.needed = 10,
                                           .flags = 0x0006,
                                           .method = 6,
                                           .crc = 0x0BADF00D,
                                           .compressed = 77,
                                           .uncompressed = 99,
                                           .name = "lib/x.dll",
                                           .extra = ExtraBlock(0x000A, "12345678")}) +
                      "data");
  // Starting at 3 makes the local offset 3.
  stream.SetPosition(3);
  TZipHeaderInfo entry;
  entry.CentralExtraLength = 9;  // a local header leaves this alone
  ASSERT_TRUE(entry.ReadLocal(stream));

  // The read stops after 3 junk bytes, the 30-byte fixed part and the 9-byte "lib/x.dll".
  EXPECT_EQ(stream.Position(), 3 + 30 + 9);
  // A local header has no version made by, disk, attributes or comment, so these all read zero.
  EXPECT_EQ(entry.VersionMadeBy, 0);
  EXPECT_EQ(entry.VersionNeeded, 10);
  EXPECT_EQ(entry.Flags, 0x0006);
  EXPECT_EQ(entry.CompressionMethod, 6);
  EXPECT_EQ(entry.Crc32, 0x0BADF00Du);
  EXPECT_EQ(entry.CompressedSize(), 77);
  EXPECT_EQ(entry.UncompressedSize(), 99);
  // A block with id 0x000A and 8 data bytes makes an extra field of 12 bytes.
  EXPECT_EQ(entry.LocalExtraLength, 12);
  EXPECT_EQ(entry.CentralExtraLength, 9);
  EXPECT_EQ(entry.CommentLength, 0);
  EXPECT_EQ(entry.DiskStart(), 0u);
  EXPECT_EQ(entry.InternalAttributes, 0);
  EXPECT_EQ(entry.ExternalAttributes, 0u);
  // For a local header, LocalOffset is the stream position where the header began.
  EXPECT_EQ(entry.LocalOffset(), 3);
  EXPECT_EQ(entry.CentralOffset, 0u);
  EXPECT_EQ(entry.Directory(), "lib\\");
  EXPECT_EQ(entry.FileName(), "x.dll");
  EXPECT_EQ(entry.Zip64Record(), nullptr);  // the first extra block is not a Zip64 one
}

TEST(HeaderNames, SplitAtTheLastSeparatorThatIsNotPartOfACharacter) {
  const std::string so = "\x83\x5C";  // a GBK character whose second byte is "\"
  // Each case gives the stored name, the expected directory and file name, and the FileNameLength
  // the read must keep.
  struct Case {
    std::string stored, directory, fileName;
    uint16_t length;
  } cases[] = {
      {"file.txt", "", "file.txt", 8},
      {"dir/sub/", "dir\\sub\\", "", 8},
      {"dir/sub/f", "dir\\sub\\", "f", 9},
      // A colon is part of a name; only "X:\" at the start names a drive.
      {"a:b", "", "a:b", 3},
      {"logs/run-10:15:30.txt", "logs\\", "run-10:15:30.txt", 21},
      {"c:\\x\\y.txt", "c:\\x\\", "y.txt", 10},
      {"d/" + so, "d\\", so, 4},
      {so + "x", "", so + "x", 3},
      // A name ends at its first NUL, for every later use alike.
      {"..\\victim.txt\0\\..\\dest\\x"s, "..\\", "victim.txt", 13},
      {"a/\0/b.txt"s, "a\\", "", 2},
      {"\0hidden"s, "", "", 0},
  };
  for (Kind kind : {Kind::Central, Kind::Local}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Named(kind)) + " " + c.stored);
      MemoryStream stream(HeaderNamed(kind, c.stored));
      TZipHeaderInfo entry;
      ASSERT_TRUE(ReadHeader(kind, entry, stream));
      EXPECT_EQ(entry.Directory(), c.directory);
      EXPECT_EQ(entry.FileName(), c.fileName);
      // An entry is a directory exactly when nothing follows its last separator.
      EXPECT_EQ(entry.IsDirectory(), c.fileName.empty());
      // The length counts only the bytes before the first NUL: 13 for the "..\victim.txt" case, 2
      // for "a/" and 0 when the name starts with a NUL.
      EXPECT_EQ(entry.FileNameLength, c.length);
      // The whole stored name is read over all the same.
      EXPECT_EQ(stream.Position(), static_cast<int64_t>(HeaderNamed(kind, c.stored).size()));
    }
  }
}

TEST(HeaderNames, Utf8FlaggedNamesBecomeGbkAndSkipTheOemRule) {
  // With the marking conversion active and oemAlways set, any "~" in a result would show that a
  // UTF-8-flagged name was OEM-converted.
  MarkingOemConversion marking;
  const std::string zhongwenUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
  const std::string zhongwenGbk = "\xD6\xD0\xCE\xC4";
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::string emojiCode = "\x94\x39\xFC\x36";  // its four-byte code: GBK cannot hold it
  struct Case {
    std::string stored, directory, fileName;
  } cases[] = {
      {zhongwenUtf8 + ".txt", "", zhongwenGbk + ".txt"},
      {"docs/" + zhongwenUtf8 + "/a.txt", "docs\\" + zhongwenGbk + "\\", "a.txt"},
      {emoji + ".txt", "", emojiCode + ".txt"},
      {zhongwenUtf8 + emoji, "", zhongwenGbk + emojiCode},
      // Half a conversion would be neither encoding: a name that is no
      // UTF-8 after all stays whole.
      {zhongwenUtf8 + "\xFF", "", zhongwenUtf8 + "\xFF"},
  };
  for (Kind kind : {Kind::Central, Kind::Local}) {
    for (uint16_t madeBy : {0x0014, 0x031E}) {  // MS-DOS and Unix hosts
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Named(kind)) + " host " + std::to_string(madeBy >> 8));
        // Flags 0x0800 mark the name as UTF-8, and the mark counts for both header kinds and both
        // hosts.
        MemoryStream stream(HeaderNamed(kind, c.stored, 0x0800, madeBy));
        TZipHeaderInfo entry;
        entry.OEMConvert = zip::oemAlways;
        ASSERT_TRUE(ReadHeader(kind, entry, stream));
        EXPECT_EQ(entry.Directory(), c.directory);
        EXPECT_EQ(entry.FileName(), c.fileName);
        // The system gets the name exactly as stored.
        if (c.stored.back() != '\xFF') {
          // ToOsPath has to turn the internal name back into exactly the stored bytes, forward
          // slashes included.
          EXPECT_EQ(platform::ToOsPath(entry.Directory() + entry.FileName()), c.stored);
        }
      }
    }
  }
}

// An unflagged name is UTF-8 when Info-ZIP's Unicode Path field stands for
// it (its CRC-32 is the stored name's), or when a Unix or macOS host stored
// it and it is UTF-8 throughout with a character beyond ASCII; otherwise it
// keeps its bytes (GBK, the product's own archives).
TEST(HeaderNames, UnicodePathFieldAndUnixHostsGiveUtf8) {
  const std::string naiveUtf8 = "na\xC3\xAFve.txt";
  const std::string naiveInternal = "na\x85\x30\x98\x39ve.txt";
  const std::string zhongwenUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
  const std::string zhongwenGbk = "\xD6\xD0\xCE\xC4";
  // The Unicode Path block holds a version byte, the CRC-32 of the stored name and the UTF-8 name.
  // The cases show it is taken only for version 1, a matching CRC and valid UTF-8.
  auto unicodePath = [](const std::string& storedName, const std::string& utf8, uint8_t version = 1) {
    return ExtraBlock(0x7075, Bytes().U8(version).U32(Crc32(storedName)).Raw(utf8).Str());
  };
  // The host is the high byte of madeBy, as the case labels name it.
  struct Case {
    const char* what;
    uint16_t madeBy;
    std::string stored, extra, name;  // name: Directory + FileName
  } cases[] = {
      {"Unix host, UTF-8", 0x031E, zhongwenUtf8 + "/blob.bin", "", zhongwenGbk + "\\blob.bin"},
      {"macOS host, UTF-8", 0x1314, naiveUtf8, "", naiveInternal},
      {"Unix host, GBK bytes that are no UTF-8", 0x031E, zhongwenGbk, "", zhongwenGbk},
      {"Unix host, ASCII", 0x031E, "plain.txt", "", "plain.txt"},
      {"MS-DOS host, UTF-8 bytes stay GBK", 0x0014, zhongwenUtf8, "", zhongwenUtf8},
      {"NTFS host, UTF-8 bytes stay GBK", 0x0A3F, zhongwenUtf8, "", zhongwenUtf8},
      {"Unicode Path of a matching CRC", 0x0014, "na?ve.txt", unicodePath("na?ve.txt", naiveUtf8), naiveInternal},
      {"Unicode Path after another block", 0x0014, "x", ExtraBlock(0x5455, "12345") + unicodePath("x", "\xC3\xAF"),
       "\x85\x30\x98\x39"},
      {"Unicode Path of another name", 0x0014, "na?ve.txt", unicodePath("other", naiveUtf8), "na?ve.txt"},
      {"Unicode Path of an unknown version", 0x0014, "na?ve.txt", unicodePath("na?ve.txt", naiveUtf8, 2), "na?ve.txt"},
      {"Unicode Path that is no UTF-8", 0x0014, "n", unicodePath("n", "\xFF"), "n"},
  };
  for (Kind kind : {Kind::Central, Kind::Local}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Named(kind)) + " " + c.what);
      // hostRule marks the cases where only the host could have changed the name: there is no
      // extra field, and the expected name differs from the stored one.
      const bool hostRule = c.extra.empty() && c.stored != c.name;
      // Local headers get no madeBy, so in a local header only the extra field can bring UTF-8.
      MemoryStream stream(kind == Kind::Central ? CentralHeader({.madeBy = c.madeBy, .name = c.stored, .extra = c.extra})
                                                : LocalHeader({.name = c.stored, .extra = c.extra}));
      TZipHeaderInfo entry;
      ASSERT_TRUE(ReadHeader(kind, entry, stream));
      // A local header names no host: only the Unicode Path field speaks there.
      std::string asStored = c.stored;
      std::replace(asStored.begin(), asStored.end(), '/', '\\');
      // In a local header a host-rule case keeps its stored bytes, with only the separators turned
      // into backslashes.
      EXPECT_EQ(entry.Directory() + entry.FileName(), kind == Kind::Local && hostRule ? asStored : c.name);
    }
  }
}

TEST(HeaderNames, OemConversionFollowsTheRuleAndTheHost) {
  MarkingOemConversion marking;
  // Each case says whether "dir/name" must come out as "name~", that is, through the OEM
  // conversion.
  struct Case {
    zip::TOEMConvert rule;
    Kind kind;
    uint16_t madeBy;
    bool converted;
  } cases[] = {
      {zip::oemNever, Kind::Central, 0x0014, false},
      {zip::oemNever, Kind::Local, 0x0014, false},
      {zip::oemAlways, Kind::Central, 0x0014, true},
      {zip::oemAlways, Kind::Central, 0x0314, false},  // Unix host: never an OEM name
      {zip::oemAlways, Kind::Central, 0x0B14, false},  // NTFS host
      {zip::oemAlways, Kind::Local, 0x0014, true},     // local headers name no host
      // A fresh entry still holds version 45 when its name is converted.
      {zip::oemFlexible, Kind::Central, 0x0014, true},
      {zip::oemFlexible, Kind::Local, 0x0014, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Named(c.kind)) + " rule " + std::to_string(c.rule) + " made by " +
                 std::to_string(c.madeBy));
    // Flags 0 means no UTF-8 mark, so only the OEM rule and the host decide.
    MemoryStream stream(HeaderNamed(c.kind, "dir/name", 0, c.madeBy));
    TZipHeaderInfo entry;
    entry.OEMConvert = c.rule;
    ASSERT_TRUE(ReadHeader(c.kind, entry, stream));
    EXPECT_EQ(entry.FileName(), c.converted ? "name~" : "name");
  }

  // The flexible rule spares names of an entry whose version made by has
  // all of the bits 0x0B00.
  struct Flexible {
    uint16_t madeBy;
    bool converted;
  } flexible[] = {{0x0B14, false}, {0x0F00, false}, {0x0A14, true}, {0x0314, true}, {0x002D, true}};
  // For example, 0x0B14 & 0x0B00 is 0x0B00, so its name is spared. 0x0A14 & 0x0B00 is only 0x0A00,
  // so it is converted, and so is 45 (0x002D), the version of a fresh entry.
  for (const Flexible& f : flexible) {
    TZipHeaderInfo entry;
    entry.OEMConvert = zip::oemFlexible;
    // Setting VersionMadeBy directly and calling ConvertName tests the flexible rule without
    // reading a header.
    entry.VersionMadeBy = f.madeBy;
    std::string name = "n";
    entry.ConvertName(name);
    EXPECT_EQ(name, f.converted ? "n~" : "n") << f.madeBy;
  }
}

TEST(HeaderDates, ValuesAreBroughtIntoRange) {
  // Each stored date is checked against the value the reader clamps it to: month 13 becomes 12,
  // day 0 becomes 1, second 62 becomes 58, and an all-zero stamp becomes 1980-01-01 00:00:00.
  struct Case {
    uint32_t stored, expected;
  } cases[] = {
      {kSampleDateTime, kSampleDateTime},
      {DosDateTime(2021, 13, 15, 10, 30, 20), DosDateTime(2021, 12, 15, 10, 30, 20)},
      {DosDateTime(2021, 6, 0, 10, 30, 20), DosDateTime(2021, 6, 1, 10, 30, 20)},
      {DosDateTime(2021, 6, 15, 10, 30, 62), DosDateTime(2021, 6, 15, 10, 30, 58)},
      {0, DosDateTime(1980, 1, 1, 0, 0, 0)},
  };
  for (Kind kind : {Kind::Central, Kind::Local}) {
    for (const Case& c : cases) {
      MemoryStream stream(kind == Kind::Central ? CentralHeader({.dateTime = c.stored})
                                                : LocalHeader({.dateTime = c.stored}));
      TZipHeaderInfo entry;
      ASSERT_TRUE(ReadHeader(kind, entry, stream));
      EXPECT_EQ(entry.FileDateTime, c.expected) << Named(kind) << " " << std::hex << c.stored;
    }
  }
}

TEST(CentralHeader, Zip64ValuesComeOnlyForMarkedFields) {
  constexpr uint32_t kMark = 0xFFFFFFFF;
  // Zip64 values are read in a fixed order, each only for a marked field: uncompressed size,
  // compressed size, local offset, disk. So in "all four" 0x500000000 is the uncompressed size and
  // 0x400000000 the compressed size.
  struct Case {
    const char* what;
    CentralFields fields;
    int64_t compressed, uncompressed, localOffset;
    uint32_t disk;
  } cases[] = {
      {"only the compressed size",
       {.compressed = kMark, .uncompressed = 300, .extra = Zip64Block({0x123456789})},
       0x123456789,
       300,
       0,
       0},
      {"all four after another block",
       {.compressed = kMark,
        .uncompressed = kMark,
        .disk = 0xFFFF,
        .localOffset = kMark,
        .extra = ExtraBlock(0x5455, "\x03xyzw") + Zip64Block({0x500000000, 0x400000000, 0x300000000}, 7)},
       0x400000000,
       0x500000000,
       0x300000000,
       7},
      {"offset and disk only",
       {.disk = 0xFFFF, .localOffset = kMark, .extra = Zip64Block({0x100000010}, 0x10000)},
       100,
       300,
       0x100000010,
       0x10000},
      // The values stop where the extra field does: the later ones are not taken.
      {"a block cut short",
       {.compressed = kMark, .uncompressed = kMark, .extra = Zip64Block({0x600000000})},
       0,
       0x600000000,
       0,
       0},
      {"markers without a block", {.compressed = kMark, .uncompressed = kMark}, kMark, kMark, 0, 0},
      // Four bytes cannot hold the eight of an offset: it stays the marker.
      {"offset marked, four bytes left", {.localOffset = kMark, .extra = Zip64Block({}, 5)}, 100, 300, kMark, 0},
  };
  // In "offset and disk only" the sizes keep the header defaults 100 and 300, and the block
  // supplies the offset first and then the disk.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStream stream(CentralHeader(c.fields) + "next");
    TZipHeaderInfo entry;
    ASSERT_TRUE(ReadHeader(Kind::Central, entry, stream));
    EXPECT_EQ(entry.CompressedSize(), c.compressed);
    EXPECT_EQ(entry.UncompressedSize(), c.uncompressed);
    EXPECT_EQ(entry.LocalOffset(), c.localOffset);
    EXPECT_EQ(entry.DiskStart(), c.disk);
    // The stream ends after the fixed part and the name whatever the extra field holds, so the
    // bytes of "next" are never reached.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(46 + c.fields.name.size()));
  }
}

TEST(LocalHeader, AZip64BlockFirstInTheExtraFieldIsKept) {
  // The block holds the uncompressed size and then the compressed size, 20 bytes with its header.
  const std::string block = Zip64Block({0x700000001, 0x200000002});
  MemoryStream stream(LocalHeader({.compressed = 0xFFFFFFFF, .uncompressed = 0xFFFFFFFF, .extra = block}) +
                      std::string(40, 'D'));
  TZipHeaderInfo entry;
  ASSERT_TRUE(entry.ReadLocal(stream));
  ASSERT_NE(entry.Zip64Record(), nullptr);
  EXPECT_EQ(entry.UncompressedSize(), 0x700000001);
  EXPECT_EQ(entry.CompressedSize(), 0x200000002);
  // Only the first 20 record bytes are compared, which is the block exactly as stored.
  EXPECT_EQ(std::string(entry.Zip64Record()->Bytes.begin(), entry.Zip64Record()->Bytes.begin() + 20), block);
  // The read stops after the 30-byte fixed part and the builder's 5-byte default name.
  EXPECT_EQ(stream.Position(), 30 + 5);

  // Fewer than 32 bytes left after the name: no block is taken.
  MemoryStream shortTail(LocalHeader({.extra = Zip64Block({1, 2})}));
  TZipHeaderInfo other;
  ASSERT_TRUE(other.ReadLocal(shortTail));
  EXPECT_EQ(other.Zip64Record(), nullptr);
}

// Reports positions 5 GiB further on, as in a part of a very large archive.
class FarStream : public MemoryStream {
 public:
  // Adding 5 GiB to every position pushes offsets past what 32 bits can hold.
  static constexpr int64_t kBase = 5LL << 30;
  using MemoryStream::MemoryStream;
  // Seeks from the start subtract the base before reaching the memory, and every returned position
  // adds it back, so real bytes are read while far positions are reported.
  int64_t Seek(int64_t offset, int origin) override {
    if (origin == platform::soFromBeginning) offset -= kBase;
    return MemoryStream::Seek(offset, origin) + kBase;
  }
};

TEST(LocalHeader, AnOffsetBeyond4GiBIsKeptWhole) {
  // The offset must stay whole both without and with a Zip64 block in the extra field.
  for (const std::string& extra : {std::string(), Zip64Block({10, 20})}) {
    FarStream stream("ab" + LocalHeader({.extra = extra}) + std::string(40, 'D'));
    stream.SetPosition(FarStream::kBase + 2);
    TZipHeaderInfo entry;
    ASSERT_TRUE(entry.ReadLocal(stream));
    EXPECT_EQ(entry.LocalOffset(), FarStream::kBase + 2) << extra.size();
    // The 32-bit stored field falls back to the marker because the offset exceeds it.
    EXPECT_EQ(entry.StoredLocalOffset, 0xFFFFFFFFu);
  }
}

TEST(Headers, BadDataReturnsFalseAndLeavesThePositionAlone) {
  const std::string central = CentralHeader({.name = "name.txt"});
  const std::string local = LocalHeader({.name = "name.txt"});
  std::string badCentral = central;
  // Altering one signature byte turns each header into bad data.
  badCentral[2] = 0x03;
  std::string badLocal = local;
  badLocal[3] = 0x05;
  // The cuts fall inside the fixed part (30 of 46, 29 of 30) or inside the 8-byte name (50 of 54,
  // 33 of 38).
  struct Case {
    const char* what;
    Kind kind;
    std::string bytes;
  } cases[] = {
      {"central fixed part cut", Kind::Central, central.substr(0, 30)},
      {"central name cut", Kind::Central, central.substr(0, 50)},
      {"central signature", Kind::Central, badCentral},
      {"central from a local header", Kind::Central, local},
      {"central nothing", Kind::Central, ""},
      {"local fixed part cut", Kind::Local, local.substr(0, 29)},
      {"local name cut", Kind::Local, local.substr(0, 33)},
      {"local signature", Kind::Local, badLocal},
      {"local from a central header", Kind::Local, central},
  };
  for (const Case& c : cases) {
    MemoryStream stream("pre" + c.bytes);
    // The 3 prefix bytes put the header at position 3, where a failed read must leave the stream.
    stream.SetPosition(3);
    TZipHeaderInfo entry;
    EXPECT_FALSE(ReadHeader(c.kind, entry, stream)) << c.what;
    EXPECT_EQ(stream.Position(), 3) << c.what;
  }
}

TEST(CentralHeader, AHeaderSplitOverTwoPartsIsCompletedFromTheNext) {
  const std::string header = CentralHeader({.compressed = 0xFFFFFFFF,
                                            .name = "dir/f.txt",
                                            .extra = Zip64Block({0x100000000})});
  // centralOffset is 7 when the header begins in the first part after its 7 filler bytes, and 0
  // when it starts on the next part.
  struct Case {
    const char* what;
    size_t inFirstPart;  // header bytes at the end of the first part
    size_t secondPartSize;
    bool ok;
    uint64_t centralOffset;
  } cases[] = {
      {"split in the fixed part", 20, header.size(), true, 7},
      {"split after the signature", 4, header.size(), true, 7},
      {"starts on the next part", 0, header.size(), true, 0},
      {"next part too short", 20, 10, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first part holds 7 filler bytes and then the first inFirstPart bytes of the header.
    MemoryStream first("7 bytes" + header.substr(0, c.inFirstPart));
    // The second part holds the rest of the header, cut down to secondPartSize.
    MemoryStream second(header.substr(c.inFirstPart).substr(0, c.secondPartSize));
    first.SetPosition(7);
    platform::TStream* current = &first;
    int calls = 0;
    TZipHeaderInfo entry;
    // The callback receives the entry and swaps in the next part; it is called once whether or not
    // the read then succeeds.
    bool ok = entry.ReadCentral(current, [&](TZipHeaderInfo& which, platform::TStream*& stream) {
      EXPECT_EQ(&which, &entry);
      ++calls;
      stream = &second;
    });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(calls, 1);
    // current points at the new part afterwards, even when the read fails.
    EXPECT_EQ(current, &second);
    if (c.ok) {
      EXPECT_EQ(entry.Directory(), "dir\\");
      EXPECT_EQ(entry.FileName(), "f.txt");
      EXPECT_EQ(entry.CompressedSize(), 0x100000000);
      EXPECT_EQ(entry.CentralOffset, c.centralOffset);
      // The second part is read through the rest of the fixed part and the 9-byte name, 46 + 9 -
      // inFirstPart bytes; a split at 20 leaves 35.
      EXPECT_EQ(second.Position(), static_cast<int64_t>(46 + 9 - c.inFirstPart));
    } else {
      EXPECT_EQ(second.Position(), 0);  // where the new part was handed over
    }
  }

  // Without a callback the read fails and the position is restored.
  MemoryStream only("7 bytes" + header.substr(0, 20));
  only.SetPosition(7);
  platform::TStream* current = &only;
  TZipHeaderInfo entry;
  EXPECT_FALSE(entry.ReadCentral(current, nullptr));
  EXPECT_EQ(current, &only);
  EXPECT_EQ(only.Position(), 7);
}

TEST(CentralHeader, AWholeHeaderNeverCallsForTheNextPart) {
  // Two headers back to back, each with the builder's default 5-byte name apart from the second's
  // "b".
  MemoryStream stream(CentralHeader({}) + CentralHeader({.name = "b"}));
  platform::TStream* current = &stream;
  TZipHeaderInfo entry;
  // The callback fails the test if it is ever called.
  auto fail = [](TZipHeaderInfo&, platform::TStream*&) { FAIL() << "no part switch expected"; };
  ASSERT_TRUE(entry.ReadCentral(current, fail));
  // The second header starts at 46 + 5, after the first one's fixed part and name.
  stream.SetPosition(46 + 5);
  ASSERT_TRUE(entry.ReadCentral(current, fail));
  EXPECT_EQ(entry.FileName(), "b");
  // Junk that does not begin with the signature is a failure, not a split.
  MemoryStream junk("PK\x05\x06 and more bytes");
  current = &junk;
  // These bytes begin like another record and are rejected without asking for the next part.
  EXPECT_FALSE(entry.ReadCentral(current, fail));
}

}  // namespace
