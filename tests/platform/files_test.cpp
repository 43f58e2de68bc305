#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/string_list.h"
#include "tests/support/expect_throw.h"
#include "tests/support/scratch_dir.h"

using namespace platform;
using testing_support::ScratchDir;

namespace {

mode_t ModeOf(const std::string& osPath) {
  struct stat info {};
  ::stat(osPath.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(FileStream, CreateReplacesTheDirectoryEntryButNotAReadOnlyFile) {
  ScratchDir dir;
  std::string name = dir.Internal() + "\\f.bin";
  testing_support::WriteFile(dir / "f.bin", "old contents");
  // A program running from the old file keeps reading the old contents.
  TFileStream running(name, fmOpenRead | fmShareDenyNone);
  {
    TFileStream stream(name, fmCreate);
    stream.WriteBuffer("new", 3);
  }
  char old[12] = {};
  EXPECT_EQ(running.Read(old, sizeof old), 12);
  EXPECT_EQ(std::string(old, 12), "old contents");
  EXPECT_EQ(testing_support::ReadFile(dir / "f.bin"), "new");

  ASSERT_TRUE(FileSetAttr(name, faReadOnly));
  EXPECT_EQ(FileGetAttr(name), static_cast<int64_t>(faArchive | faReadOnly));
  EXPECT_THROW(TFileStream(name, fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(name, fmOpenWrite | fmShareDenyNone), EFOpenError);
  ASSERT_TRUE(FileSetAttr(name, faArchive));
  EXPECT_NO_THROW(TFileStream(name, fmCreate));
}

TEST(FileStream, OpenErrorNamesTheFileAndTheReason) {
  EXPECT_THROW_TEXT(TFileStream("\\no\\such\\file.zip", fmOpenRead | fmShareDenyWrite), EFOpenError,
                    "Cannot open file \"\\no\\such\\file.zip\". No such file or directory");
}

TEST(Attributes, UnixPermissionsKeepExecuteButNotSetuid) {
  ScratchDir dir;
  testing_support::WriteFile(dir / "tool", "#!/bin/sh\n");
  std::string name = dir.Internal() + "\\tool";
  ASSERT_TRUE(FileSetAttr(name, (0104755u << 16) | faArchive));
  EXPECT_EQ(ModeOf(dir / "tool"), 0755u);
  ASSERT_TRUE(FileSetAttr(name, (0100644u << 16) | faArchive | faReadOnly));
  EXPECT_EQ(ModeOf(dir / "tool"), 0444u);
  // Bare permission bits, without the file type, count as well.
  ASSERT_TRUE(FileSetAttr(name, (0755u << 16) | faArchive));
  EXPECT_EQ(ModeOf(dir / "tool"), 0755u);
  ASSERT_TRUE(FileSetAttr(name, (0600u << 16) | faArchive));
  EXPECT_EQ(ModeOf(dir / "tool"), 0600u);
}

TEST(DateTime, EncodeAndDosConversions) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
  EXPECT_THROW(EncodeDate(2023, 2, 30), EConvertError);
  // 2021-03-04 05:06:08
  uint32_t dos = (41u << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | 4u;
  EXPECT_DOUBLE_EQ(DosDateTimeToDateTime(dos), EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 8, 0));
  EXPECT_EQ(UnixTimeToDosDateTime(DosDateTimeToUnixTime(dos)), dos);
  EXPECT_THROW(DosDateTimeToDateTime((41u << 25) | (2u << 21) | (30u << 16)), EConvertError);
}

TEST(DateTime, FileTimeFollowsTheDosValue) {
  ScratchDir dir;
  std::string name = dir.Internal() + "\\t.txt";
  uint32_t dos = (30u << 25) | (7u << 21) | (15u << 16) | (13u << 11) | (45u << 5) | 10u;
  {
    TFileStream stream(name, fmCreate);
    ASSERT_TRUE(FileSetDate(stream.Handle(), dos));
  }
  EXPECT_EQ(FileAge(name), static_cast<int64_t>(dos));
}

TEST(StringList, TextFormAndSplittingRules) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {std::string("a\nb\0c\n", 6), {"a", "b"}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), c.lines) << c.text;
  }
  TStringList list{"one", "Two"};
  EXPECT_EQ(list.Text(), "one\r\nTwo\r\n");
  EXPECT_EQ(TStringList().Text(), "");
  EXPECT_EQ(list.IndexOf("TWO"), 1);
  EXPECT_EQ(list.IndexOf("three"), -1);
  EXPECT_THROW(list[2], EListError);
}

}  // namespace
