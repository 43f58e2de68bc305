/*
 * Checks helper functions: percentages of 64-bit values, byte-string slicing and slash conversion,
 * 64-bit minimum and maximum, and the creation of nested directories.
 */
#include "zip/containers/utilities.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "platform/files.h"
#include "tests/support/scratch_dir.h"

using testing_support::ScratchDir;
using namespace zip;

namespace {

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
  // Halves round to even: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38, and 25 of 1000
  // is 2.5 and gives 2. A whole of zero or less gives 0. Negative results are not capped, so -3 of
  // 4 gives -75.
  for (const Case& c : cases) EXPECT_EQ(PercentOf(c.part, c.whole), c.expected) << c.part << " of " << c.whole;
}

TEST(Utilities, Texts) {
  std::string text("a/b\\c/d", 7);
  text += std::string("\0/e", 3);
  // Conversion stops at the first NUL byte.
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
  // No directory exists under the lead byte alone, so the path was not split inside the character.
  EXPECT_FALSE(std::filesystem::exists(testing_support::OsPath(dir / "one/\xe4\xb9\x97")));

  ForceDirs(dir.Internal() + "\\one");  // existing: nothing to do

  testing_support::WriteFile(dir / "file", "x");
  // A file stands in the way: ForceDirs neither throws nor creates anything below it.
  EXPECT_NO_THROW(ForceDirs(dir.Internal() + "\\file\\sub\\deeper"));
  EXPECT_FALSE(std::filesystem::exists(dir / "file/sub"));
}

}  // namespace
