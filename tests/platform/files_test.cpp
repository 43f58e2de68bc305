/*
 * Exercises the platform file layer on Linux: creating and opening TFileStream, mapping DOS
 * attributes and stored Unix mode bits onto file permissions by name and through an open handle,
 * unique file creation, DOS date-time conversion and file times, and TStringList text splitting.
 * Each test builds files in a ScratchDir, passes the backslash internal form of their paths to the
 * platform calls and checks the results through the OS path with ModeOf or ReadFile. UmaskGuard
 * fixes the process umask for the tests whose expected modes depend on it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/stream.h"
#include "platform/string_list.h"
#include "tests/support/expect_throw.h"
#include "tests/support/file_modes.h"
#include "tests/support/scratch_dir.h"

using namespace platform;
using testing_support::ModeOf;
using testing_support::ScratchDir;

namespace {

TEST(FileStream, CreateReplacesTheDirectoryEntryButNotAReadOnlyFile) {
  ScratchDir dir;
  std::string name = dir.Internal() + "\\f.bin";
  testing_support::WriteFile(dir / "f.bin", "old contents");
  // A program running from the old file keeps reading the old contents.
  TFileStream running(name, fmOpenRead | fmShareDenyNone);
  {
    // fmCreate puts a new file under the name instead of truncating the old one in place, which is
    // why the stream still open on the old file reads its old contents.
    TFileStream stream(name, fmCreate);
    stream.WriteBuffer("new", 3);
  }
  char old[12] = {};
  // All 12 old bytes are still readable, although the name now holds 3.
  EXPECT_EQ(running.Read(old, sizeof old), 12);
  EXPECT_EQ(std::string(old, 12), "old contents");
  EXPECT_EQ(testing_support::ReadFile(dir / "f.bin"), "new");

  ASSERT_TRUE(FileSetAttr(name, faReadOnly));
  // FileGetAttr reports the archive bit along with read-only, although only faReadOnly was set.
  EXPECT_EQ(FileGetAttr(name), static_cast<int64_t>(faArchive | faReadOnly));
  // A read-only file is neither replaced by fmCreate nor opened for writing.
  EXPECT_THROW(TFileStream(name, fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(name, fmOpenWrite | fmShareDenyNone), EFOpenError);
  ASSERT_TRUE(FileSetAttr(name, faArchive));
  // Clearing read-only is enough for fmCreate to replace the file again.
  EXPECT_NO_THROW(TFileStream(name, fmCreate));
}

TEST(FileStream, OpenErrorNamesTheFileAndTheReason) {
  // The message quotes the internal name and adds the system's text for the reason.
  EXPECT_THROW_TEXT(TFileStream("\\no\\such\\file.zip", fmOpenRead | fmShareDenyWrite), EFOpenError,
                    "Cannot open file \"\\no\\such\\file.zip\". No such file or directory");
}

TEST(Attributes, UnixPermissionsKeepExecuteButNotSetuid) {
  ScratchDir dir;
  testing_support::WriteFile(dir / "tool", "#!/bin/sh\n");
  std::string name = dir.Internal() + "\\tool";
  // The top 16 bits carry a Unix mode with file type: 0104755 has the setuid bit, which is
  // dropped, leaving 0755.
  ASSERT_TRUE(FileSetAttr(name, (0104755u << 16) | faArchive));
  EXPECT_EQ(ModeOf(dir / "tool"), 0755);
  // faReadOnly takes away every write bit, so 0644 becomes 0444.
  ASSERT_TRUE(FileSetAttr(name, (0100644u << 16) | faArchive | faReadOnly));
  EXPECT_EQ(ModeOf(dir / "tool"), 0444);
  // Bare permission bits, without the file type, count as well.
  ASSERT_TRUE(FileSetAttr(name, (0755u << 16) | faArchive));
  EXPECT_EQ(ModeOf(dir / "tool"), 0755);
  ASSERT_TRUE(FileSetAttr(name, (0600u << 16) | faArchive));
  EXPECT_EQ(ModeOf(dir / "tool"), 0600);
}

// Sets the umask for a test and restores it.
class UmaskGuard {
 public:
  // umask returns the mask in force before, which is kept for the destructor to put back.
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }
  // Copying is deleted so that the old mask is restored once, by one guard.
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;

 private:
  mode_t old_;
};

// Through an open file: Unix bits under the umask; without them the bits
// kept from a replaced file (or the file's own), with the DOS read-only bit
// on top.
TEST(Attributes, ThroughAHandleUnderTheUmaskOrFromTheReplacedFile) {
  struct Case {
    uint32_t attributes;
    // The bits kept from a replaced file, or -1 where there were none.
    int kept;
    mode_t own;
    int expected;
  };
  // With umask 027, 0777 becomes 0750, the setuid bit is dropped, and Unix bits in the entry
  // override the kept ones. Without them the kept bits apply, read-only removes their write bits
  // (0755 to 0555), and with neither the file's own 0604 stays.
  const Case cases[] = {
      {(0100777u << 16) | faArchive, -1, 0644, 0750},
      {(0104777u << 16) | faArchive, 0700, 0644, 0750},  // the entry's bits win over the kept ones
      {faArchive, 0755, 0640, 0755},
      {faArchive | faReadOnly, 0755, 0640, 0555},
      {faArchive, 0555, 0640, 0755},  // no longer read-only: writable again, as the umask allows
      {faArchive, -1, 0604, 0604},
  };
  UmaskGuard mask(027);
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    testing_support::WriteFile(dir / "f", "x");
    ::chmod((dir / "f").c_str(), c.own);
    TFileStream file(dir.Internal() + "\\f", fmOpenRead | fmShareDenyNone);
    ASSERT_TRUE(FileSetAttr(file.Handle(), c.attributes, c.kept));
    EXPECT_EQ(ModeOf(dir / "f"), c.expected);
  }
}

// A symbolic link passes nothing on to what it points at, by name; the
// permission bits of a replaced file are those of a regular file only.
TEST(Attributes, NeverThroughASymbolicLink) {
  ScratchDir dir;
  testing_support::WriteFile(dir / "target", "x");
  ::chmod((dir / "target").c_str(), 0640);
  ::mkdir((dir / "folder").c_str(), 0750);
  ASSERT_EQ(::symlink("target", (dir / "file-link").c_str()), 0);
  ASSERT_EQ(::symlink("folder", (dir / "folder-link").c_str()), 0);
  // Set by name on a symbolic link, attributes are refused and the link's target keeps its mode,
  // for both a file and a folder link.
  EXPECT_FALSE(FileSetAttr(dir.Internal() + "\\file-link", (0100777u << 16) | faArchive));
  EXPECT_FALSE(FileSetAttr(dir.Internal() + "\\folder-link", (040777u << 16) | faDirectory));
  EXPECT_EQ(ModeOf(dir / "target"), 0640);
  EXPECT_EQ(ModeOf(dir / "folder"), 0750);
  EXPECT_EQ(FilePermissions(dir.Internal() + "\\target"), 0640);
  // Only a regular file reports permission bits; a link, a directory and a missing name give -1.
  for (const char* other : {"file-link", "folder", "missing"})
    EXPECT_EQ(FilePermissions(dir.Internal() + "\\" + other), -1) << other;
}

// Fresh names every time, never an existing file; the default mode.
TEST(Files, UniqueFilesBesideOthers) {
  // The expected mode 0644 below depends on this mask of 022.
  UmaskGuard mask(022);
  ScratchDir dir;
  std::string first = CreateUniqueFile(dir.Internal() + "\\");
  std::string second = CreateUniqueFile(dir.Internal() + "\\");
  EXPECT_NE(first, second);
  EXPECT_EQ(ExtractFilePath(first), dir.Internal() + "\\");
  EXPECT_EQ(FileGetAttr(first), static_cast<int64_t>(faArchive));
  EXPECT_EQ(ModeOf(ToOsPath(first)), 0644);
  // A missing directory makes creation throw instead of returning a name.
  EXPECT_THROW(CreateUniqueFile(dir.Internal() + "\\missing\\"), EFCreateError);
  testing_support::WriteFile(dir / "old", "old");
  // RenameFile replaces the existing file, which then holds the empty unique file's contents.
  ASSERT_TRUE(RenameFile(first, dir.Internal() + "\\old"));
  EXPECT_EQ(testing_support::ReadFile(dir / "old"), "");
}

TEST(DateTime, EncodeAndDosConversions) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  // The first check is day 0, and the Unix epoch falls on day 25569.
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
  EXPECT_THROW(EncodeDate(2023, 2, 30), EConvertError);
  // 2021-03-04 05:06:08
  uint32_t dos = (41u << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | 4u;
  EXPECT_DOUBLE_EQ(DosDateTimeToDateTime(dos), EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 8, 0));
  // A round trip through Unix time gives back the same packed value, as its seconds count is even.
  EXPECT_EQ(UnixTimeToDosDateTime(DosDateTimeToUnixTime(dos)), dos);
  // Unlike FixDosDateTime, the conversion checks the real calendar and rejects day 30 of month 2.
  EXPECT_THROW(DosDateTimeToDateTime((41u << 25) | (2u << 21) | (30u << 16)), EConvertError);
}

TEST(DateTime, FileTimeFollowsTheDosValue) {
  ScratchDir dir;
  std::string name = dir.Internal() + "\\t.txt";
  uint32_t dos = (30u << 25) | (7u << 21) | (15u << 16) | (13u << 11) | (45u << 5) | 10u;
  {
    TFileStream stream(name, fmCreate);
    // The date is set through the open handle before the stream closes.
    ASSERT_TRUE(FileSetDate(stream.Handle(), dos));
  }
  // FileAge gives the file time back as the same packed DOS value.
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
  // CR LF, a lone CR and a lone LF each end a line; a final break adds no empty line, an empty
  // line between two breaks stays, and the text ends at a NUL byte.
  for (const Case& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), c.lines) << c.text;
  }
  TStringList list{"one", "Two"};
  // Text puts CR LF after every line, the last one too, and gives an empty string for an empty
  // list.
  EXPECT_EQ(list.Text(), "one\r\nTwo\r\n");
  EXPECT_EQ(TStringList().Text(), "");
  // IndexOf ignores case ("TWO" finds "Two") and gives -1 for a string not in the list.
  EXPECT_EQ(list.IndexOf("TWO"), 1);
  EXPECT_EQ(list.IndexOf("three"), -1);
  // An index past the end throws EListError.
  EXPECT_THROW(list[2], EListError);
}

}  // namespace
