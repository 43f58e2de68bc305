// The sort modes of the entry list.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/support/zip_records.h"
#include "zip/records/sorted_zip.h"

using namespace testing_support;
using zip::TSortedZip;
using zip::TZipHeaderInfo;
using zip::TZipSortMode;

namespace {

// Each field has a default, so a case names only the fields it compares and leaves the rest alike
// in both entries.
struct EntrySpec {
  std::string name = "f";
  uint32_t dateTime = kSampleDateTime;
  int64_t compressed = 0;
  int64_t uncompressed = 0;
  uint16_t disk = 0;
  int64_t offset = 0;
};

// Returns a heap entry the caller owns: the tests hold it in a unique_ptr or hand it to a list.
// Uncompressed sizes of 0xFFFFFFFF and up get the 0xFFFFFFFF marker in the 32-bit field and the
// real size in a Zip64 record. For example, 0x100000000 stores 0xFFFFFFFF plus a Zip64 size of
// 4294967296.
TZipHeaderInfo* NewEntry(const EntrySpec& s) {
  auto* entry = new TZipHeaderInfo;
  entry->SetName(s.name);
  entry->FileDateTime = s.dateTime;
  entry->SetCompressedSize(s.compressed);
  // Compressed size and offset go through setters that take 64-bit values, but the uncompressed
  // size is split here by hand.
  if (s.uncompressed >= 0xFFFFFFFF) {
    entry->StoredUncompressedSize = 0xFFFFFFFF;
    entry->EnsureZip64Record().SetUncompressedSize(static_cast<uint64_t>(s.uncompressed));
  } else {
    entry->StoredUncompressedSize = static_cast<uint32_t>(s.uncompressed);
  }
  entry->StoredDiskStart = s.disk;
  entry->SetLocalOffset(s.offset);
  return entry;
}

// Reduces any Compare result to -1, 0 or 1, so most cases pin only the order and not the
// magnitude. For example, Sign(-37) is -1.
int Sign(int v) { return (v > 0) - (v < 0); }

// The ByRate expectations fit rate(b) - rate(a), where rate is compressed * 100 / uncompressed,
// capped at 100 and 0 for an empty entry. Traced: 100 - 50 = 50, 25 - 0 = 25 and 50 - 100 = -50.
TEST(SortedZip, CompareFollowsTheSortMode) {
  const uint32_t older = DosDateTime(2020, 1, 1, 0, 0, 0);
  const uint32_t newer = DosDateTime(2024, 5, 5, 12, 0, 0);
  // February 30 encodes no real day, so its case expects it to count as date 0 and sort after the
  // 2020 entry.
  const uint32_t noSuchDay = DosDateTime(2024, 2, 30, 12, 0, 0);
  struct Case {
    const char* what;
    TZipSortMode mode;
    EntrySpec a, b;
    int expected;  // compared by sign, except ByRate, which is a difference
  } cases[] = {
      {"name by directory first", zip::ByName, {.name = "a\\z"}, {.name = "b\\a"}, -1},
      {"name ignores ASCII case", zip::ByName, {.name = "Dir\\File"}, {.name = "dIR\\fILE"}, 0},
      {"name prefix first", zip::ByName, {.name = "ab"}, {.name = "abc"}, -1},
      // Letters fold to upper case, so "_" (0x5F) sorts after every letter.
      {"name folds up", zip::ByName, {.name = "_x"}, {.name = "ax"}, 1},
      {"file name only", zip::ByFileName, {.name = "zzz\\b"}, {.name = "a\\c"}, -1},
      {"directory only", zip::ByDirectoryName, {.name = "b\\x"}, {.name = "a\\y"}, 1},
      {"same directory", zip::ByDirectoryName, {.name = "d\\x"}, {.name = "D\\y"}, 0},
      {"date newest first", zip::ByDate, {.dateTime = older}, {.dateTime = newer}, 1},
      {"date newer a first", zip::ByDate, {.dateTime = newer}, {.dateTime = older}, -1},
      {"date equal is never 0", zip::ByDate, {.dateTime = newer}, {.dateTime = newer}, -1},
      {"date that names no day counts as 0", zip::ByDate, {.dateTime = noSuchDay}, {.dateTime = older}, 1},
      {"compressed largest first", zip::ByCompressedSize, {.compressed = 10}, {.compressed = 20}, 1},
      {"compressed equal is never 0", zip::ByCompressedSize, {.compressed = 10}, {.compressed = 10}, -1},
      {"compressed Zip64", zip::ByCompressedSize, {.compressed = 0x500000000}, {.compressed = 0xFFFFFFFE}, -1},
      {"uncompressed largest first", zip::ByUnCompressedSize, {.uncompressed = 1}, {.uncompressed = 0x100000000}, 1},
      {"uncompressed equal is never 0", zip::ByUnCompressedSize, {.uncompressed = 5}, {.uncompressed = 5}, -1},
      {"rate least compressed first", zip::ByRate,
       {.compressed = 50, .uncompressed = 100}, {.compressed = 100, .uncompressed = 100}, 50},
      {"rate of an empty entry is 0", zip::ByRate,
       {.compressed = 0, .uncompressed = 0}, {.compressed = 1, .uncompressed = 4}, 25},
      {"rate capped at 100", zip::ByRate,
       {.compressed = 300, .uncompressed = 100}, {.compressed = 1, .uncompressed = 2}, -50},
      // A compressed size of 2^63 reads as negative: no overflow, a sorts last.
      {"rate of a size beyond int64", zip::ByRate,
       {.compressed = INT64_MIN, .uncompressed = 1}, {.compressed = 1, .uncompressed = 2}, INT_MAX},
      {"archive order by part", zip::ByNone, {.disk = 0, .offset = 900}, {.disk = 1, .offset = 5}, -1},
      {"archive order by offset", zip::ByNone, {.offset = 0x100000000}, {.offset = 7}, 1},
      {"archive order same place", zip::ByNone, {.disk = 2, .offset = 7}, {.disk = 2, .offset = 7}, 0},
      {"unknown mode", static_cast<TZipSortMode>(9), {}, {}, -1},
  };
  // A fresh list per case keeps the sort mode and any duplicate handling of one case out of the
  // next.
  for (const Case& c : cases) {
    TSortedZip list(zip::dmAccept);
    list.SortMode = c.mode;
    // These entries are never added to the list, so the unique_ptrs free them.
    std::unique_ptr<TZipHeaderInfo> a(NewEntry(c.a)), b(NewEntry(c.b));
    const int result = list.Compare(a.get(), b.get());
    // Only ByRate returns a meaningful difference; every other mode is checked by sign alone.
    if (c.mode == zip::ByRate)
      EXPECT_EQ(result, c.expected) << c.what;
    else
      EXPECT_EQ(Sign(result), c.expected) << c.what;
  }
}

// The full name, directory and file name joined, in the list's current sorted order.
std::vector<std::string> Names(const TSortedZip& list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Entry(i)->Directory() + list.Entry(i)->FileName());
  return names;
}

// ByNone is the default mode. Entries sort by disk and then by offset, and the 5 GiB offset stays
// after 300, so offsets compare as 64-bit values.
TEST(SortedZip, ArchiveOrderPutsEachPartFirstInOffsetOrder) {
  TSortedZip list(zip::dmError);
  EXPECT_EQ(list.SortMode, zip::ByNone);
  for (EntrySpec s : std::vector<EntrySpec>{{.name = "p1@50", .disk = 1, .offset = 50},
                                            {.name = "p0@300", .disk = 0, .offset = 300},
                                            {.name = "p1@10", .disk = 1, .offset = 10},
                                            {.name = "p0@20", .disk = 0, .offset = 20},
                                            {.name = "p0@5G", .disk = 0, .offset = 5LL << 30}})
    list.Add(NewEntry(s));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"p0@20", "p0@300", "p0@5G", "p1@10", "p1@50"}));

  // This entry has the same disk and offset as "p1@10" but a different name. Find still matches it
  // at index 3, so archive order ignores names, and dmError makes adding the duplicate throw.
  std::unique_ptr<TZipHeaderInfo> same(NewEntry({.name = "again", .disk = 1, .offset = 10}));
  int32_t index = -1;
  EXPECT_TRUE(list.Find(same.get(), index));
  EXPECT_EQ(index, 3);
  EXPECT_THROW(list.Add(same.get()), platform::EListError);
}

// Equal dates or sizes compare as -1 rather than 0, so Find never reports a match in these modes,
// even for an entry already in the list.
TEST(SortedZip, DateAndSizeOrdersNeverFindAnEntry) {
  for (TZipSortMode mode : {zip::ByDate, zip::ByCompressedSize, zip::ByUnCompressedSize}) {
    TSortedZip list(zip::dmAccept);
    list.SortMode = mode;
    // The list deletes the entries it holds, because nothing else owns them.
    list.OwnsItems = true;
    const uint32_t dates[] = {DosDateTime(2001, 1, 1, 0, 0, 0), DosDateTime(2022, 1, 1, 0, 0, 0),
                              DosDateTime(2011, 1, 1, 0, 0, 0)};
    // The inputs are e0 (2001, compressed 0, uncompressed 20), e1 (2022, 10, 10) and e2 (2011, 20,
    // 0). This gives e1, e2, e0 by date, e2, e1, e0 by compressed size and e0, e1, e2 by
    // uncompressed size.
    for (int i = 0; i < 3; ++i)
      list.Add(NewEntry({.name = "e" + std::to_string(i), .dateTime = dates[i], .compressed = i * 10,
                         .uncompressed = (2 - i) * 10}));
    // Newest or largest first.
    const std::vector<std::string> expected = mode == zip::ByDate            ? std::vector<std::string>{"e1", "e2", "e0"}
                                              : mode == zip::ByCompressedSize ? std::vector<std::string>{"e2", "e1", "e0"}
                                                                              : std::vector<std::string>{"e0", "e1", "e2"};
    EXPECT_EQ(Names(list), expected) << mode;
    for (int32_t i = 0; i < list.Count(); ++i) {
      int32_t index = -1;
      // The entry is passed as it sits in the list, yet it is not found.
      EXPECT_FALSE(list.Find(list.Entry(i), index)) << mode;
    }
  }
}

}  // namespace
