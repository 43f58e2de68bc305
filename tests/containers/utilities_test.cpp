#include "zip/containers/utilities.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "platform/files.h"
#include "tests/support/scratch_dir.h"

using testing_support::ScratchDir;
using namespace zip;

namespace {

constexpr uint32_t Dos(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                       uint32_t secondField) {
  return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5) | secondField;
}

TEST(Utilities, PercentOfRoundsHalvesToEvenAndCapsAt100) {
  struct Case {
    int64_t part, whole;
    int expected;
  } cases[] = {
      {5, 0, 0},
      {5, -3, 0},
      {0, 7, 0},
      {1, 2, 50},
      {1, 3, 33},
      {2, 3, 67},
      {1, 8, 12},
      {3, 8, 38},
      {5, 1000, 0},
      {15, 1000, 2},
      {25, 1000, 2},
      {35, 1000, 4},
      {200, 100, 100},
      {INT64_MAX, 1, 100},
      {-1, 200, 0},
      {-3, 4, -75},
      {INT64_MIN, 1, INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentOf(c.part, c.whole), c.expected) << c.part << " of " << c.whole;
}

TEST(Utilities, FixDosDateTimeClampsOnlyWhatIsOutOfRange) {
  struct Case {
    uint32_t value, expected;
  } cases[] = {
      {Dos(2021, 3, 4, 5, 6, 4), Dos(2021, 3, 4, 5, 6, 4)},            // valid: unchanged
      {Dos(2099, 12, 31, 23, 59, 29), Dos(2099, 12, 31, 23, 59, 29)},  // the last valid value
      {Dos(2021, 2, 31, 0, 0, 0), Dos(2021, 2, 31, 0, 0, 0)},          // only the field ranges count
      {0, Dos(1980, 1, 1, 0, 0, 0)},                                   // day 0, month 0
      {Dos(2021, 3, 4, 31, 6, 4), Dos(2021, 3, 4, 23, 6, 4)},
      {Dos(2021, 3, 4, 5, 63, 4), Dos(2021, 3, 4, 5, 59, 4)},
      {Dos(2021, 3, 4, 5, 6, 30), Dos(2021, 3, 4, 5, 6, 29)},  // 60 seconds -> 59 -> stored as 58
      {Dos(2021, 3, 4, 5, 6, 31), Dos(2021, 3, 4, 5, 6, 29)},
      {Dos(2021, 15, 4, 5, 6, 4), Dos(2021, 12, 4, 5, 6, 4)},
      {Dos(2107, 3, 4, 5, 6, 4), Dos(2099, 3, 4, 5, 6, 4)},
      {Dos(2100, 0, 0, 24, 60, 31), Dos(2099, 1, 1, 23, 59, 29)},
  };
  for (const Case& c : cases) EXPECT_EQ(FixDosDateTime(c.value), c.expected) << std::hex << c.value;
}

TEST(Utilities, Texts) {
  std::string text("a/b\\c/d", 7);
  text += std::string("\0/e", 3);
  SlashToBackslash(text);
  EXPECT_EQ(text, std::string("a\\b\\c\\d\0/e", 10));  // nothing after the NUL byte changes

  EXPECT_EQ(LeftStr("abcdef", 2), "ab");
  EXPECT_EQ(RightStr("abcdef", 2), "ef");
  EXPECT_EQ(LeftStr("abc", 9), "abc");
  EXPECT_EQ(RightStr("abc", 9), "abc");
  EXPECT_EQ(RightStr("abc", 0), "");
  EXPECT_EQ(LeftStr("abc", -1), "");
  EXPECT_EQ(Min64(-5, INT64_MAX), -5);
  EXPECT_EQ(Max64(INT64_MIN, -5), -5);
}

TEST(Utilities, ForceDirsCreatesEveryLevelAndIgnoresFailures) {
  ScratchDir dir;
  // "\x81\x5c" is a GBK character whose second byte is "\": it must not split
  // the path there.
  std::string gbkName =
      "\x81\x5c"
      "dir";
  ForceDirs(dir.Internal() + "\\one\\" + gbkName + "\\three\\");
  EXPECT_TRUE(platform::DirectoryExists(dir.Internal() + "\\one\\" + gbkName + "\\three"));
  EXPECT_TRUE(std::filesystem::is_directory(testing_support::OsPath(dir / "one/\xe4\xb9\x97"
                                                                         "dir/three")));
  EXPECT_FALSE(std::filesystem::exists(testing_support::OsPath(dir / "one/\xe4\xb9\x97")));

  ForceDirs(dir.Internal() + "\\one");  // existing: nothing to do

  testing_support::WriteFile(dir / "file", "x");
  EXPECT_NO_THROW(ForceDirs(dir.Internal() + "\\file\\sub\\deeper"));
  EXPECT_FALSE(std::filesystem::exists(dir / "file/sub"));
}

}  // namespace
