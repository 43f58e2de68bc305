// The component's directory side: names, keeping a directory valid, the
// sorted view, the end-record search and copying settings.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "platform/ui_hooks.h"
#include "zip/errors.h"
#include "zip/records/record_layouts.h"
#include "zip/zip_extractor.h"
#include "tests/support/bytes.h"
#include "tests/support/expect_throw.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_archives.h"

using namespace testing_support;

namespace {

// An archive of the named entries, each with the given comment.
void MakeArchive(const ScratchDir& dir, const std::string& name, const std::string& entries,
                 const std::string& comment = "") {
  // Entry names are split on whitespace, and each entry's data is its name repeated ten times, so
  // the contents are predictable.
  RunPythonOrFail(
      "import zipfile\n"
      "with zipfile.ZipFile('" + name + "', 'w') as z:\n"
      "    for n in '" + entries + "'.split():\n"
      "        i = zipfile.ZipInfo(n)\n"
      "        i.comment = b'" + comment + "'\n"
      "        z.writestr(i, n * 10)\n",
      dir.Path());
}

// An end record with the given fields and nothing else.
std::string EndRecordOnly(uint16_t thisDisk, uint16_t centralStartDisk) {
  Bytes end;
  // The fields are, in order: signature, this disk, disk where the central directory starts,
  // entries on this disk, total entries, central directory size, its offset and comment length.
  // That is 22 bytes with no comment.
  end.U32(zip::layout::kEndRecordSignature).U16(thisDisk).U16(centralStartDisk).U16(0).U16(0).U32(0).U32(0).U16(0);
  return end.Str();
}

// A Zip64 locator in front of the end record, naming a Zip64 end record
// beyond the end of the file.
std::string Zip64LocatorPastTheEnd() {
  Bytes locator;
  // The locator names disk 0, a Zip64 end record at offset 1000 and one disk in total. The file is
  // only 20 + 22 = 42 bytes long, so offset 1000 lies past its end.
  locator.U32(zip::layout::kZip64LocatorSignature).U32(0).U64(1000).U32(1);
  return locator.Str() + EndRecordOnly(0, 0);
}

TEST(Component, CreatedWithItsDefaults) {
  zip::TZipExtractor extractor;
  EXPECT_EQ(extractor.SortMode, zip::ByNone);
  EXPECT_EQ(extractor.IncompleteZipMode, zip::izAssumeMulti);
  EXPECT_FALSE(extractor.KeepZipOpen);
  EXPECT_TRUE(extractor.DoProcessMessages);
  EXPECT_FALSE(extractor.FlushFilesOnClose);
  EXPECT_EQ(extractor.OEMConvert, zip::oemAlways);
  EXPECT_EQ(extractor.BlockMode, zip::bmStandard);
  EXPECT_EQ(extractor.VolumeMode, zip::vmSingle);
  EXPECT_TRUE(extractor.CheckVolumeLabels);
  EXPECT_EQ(extractor.PartCount, 1);
  EXPECT_EQ(extractor.StreamBufferSize, 8192);
  // Both setters ignore the value they are given: the version stays 310 and the build stays 1.
  extractor.SetThisVersion(999);
  extractor.SetThisBuild(7);
  EXPECT_EQ(extractor.ThisVersion(), 310);
  EXPECT_EQ(extractor.ThisBuild(), 1);
  EXPECT_EQ(extractor.WorkEntry().OEMConvert, zip::oemAlways);
  extractor.OEMConvert = zip::oemNever;
  // Loaded passes the component's OEMConvert on to the work entry. Entries made afterwards with
  // NewEntry take it too.
  extractor.Loaded();
  EXPECT_EQ(extractor.WorkEntry().OEMConvert, zip::oemNever);
  EXPECT_EQ(extractor.NewEntry()->OEMConvert, zip::oemNever);
}

TEST(Component, PartBaseNameCutsAtTheFirstDotOfTheFileName) {
  struct Case {
    const char* name;
    const char* base;
  };
  // Only the file-name part is cut, at its first dot. So "update.1.zip" gives "update", while the
  // dot in the directory "d.l" is kept. A name with no dot stays whole.
  for (const Case& c : {Case{"C:\\dl\\update.1.zip", "C:\\dl\\update"}, Case{"update.zip", "update"},
                        Case{"C:\\dl\\update", "C:\\dl\\update"}, Case{"C:\\d.l\\update", "C:\\d.l\\update"},
                        Case{"C:update.zip", "C:update"}}) {
    zip::TZipExtractor extractor;
    extractor.SetZipName(c.name);
    EXPECT_EQ(extractor.PartBaseName(), c.base) << c.name;
  }
}

TEST(Component, SameNameInOtherCaseKeepsTheDirectory) {
  ScratchDir dir;
  MakeArchive(dir, "a.zip", "x y");
  zip::TZipExtractor extractor;
  LoadArchive(extractor, dir / "a.zip");
  zip::TSortedZip* directory = extractor.Entries();
  ASSERT_NE(directory, nullptr);
  const std::string name = extractor.ZipName();

  // A name that differs only in case counts as the same archive: the directory is kept, and the
  // stored name keeps its earlier spelling.
  extractor.SetZipName(platform::AnsiUpperCase(name));
  EXPECT_EQ(extractor.Entries(), directory);
  EXPECT_EQ(extractor.ZipName(), name);

  // Any other name drops the directory and resets DirectoryTime to 0.
  extractor.SetZipName(name + ".other");
  EXPECT_EQ(extractor.Entries(), nullptr);
  EXPECT_EQ(extractor.DirectoryTime, 0);
}

TEST(Component, QuestionMarkAsksForTheFile) {
  struct Asked {
    std::string title, filter, start;
  } asked;
  std::optional<std::string> answer;
  // The hook stands in for the open-file dialog and records what it was asked. It returns answer,
  // where an empty optional means the dialog closed without a choice.
  platform::ScopedHook dialog(platform::SetOpenFileDialogHook,
                              [&](const std::string& title, const std::string& filter, const std::string& start) {
                                asked = {title, filter, start};
                                return answer;
                              });
  ScratchDir dir;
  zip::TZipExtractor extractor;

  answer = dir.Internal() + "\\chosen.zip";
  extractor.SetZipName(dir.Internal() + "\\?");
  EXPECT_EQ(extractor.ZipName(), *answer);
  EXPECT_EQ(asked.title, "Open a Zip File");
  EXPECT_EQ(asked.filter,
            "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|All Files (*.*)|*.*");
  // The dialog starts in the directory that precedes the "?" in the name, with its trailing
  // backslash.
  EXPECT_EQ(asked.start, dir.Internal() + "\\");

  answer.reset();  // closed without a choice
  try {
    extractor.SetZipName("\\no\\such\\dir\\?");
    ADD_FAILURE() << "no exception";
  } catch (const zip::EUserCanceled& error) {
    EXPECT_STREQ(error.what(), "User canceled setting zip file name.");
  }
  // For a directory that does not exist, the dialog started at "\".
  EXPECT_EQ(asked.start, "\\");
  // A cancelled choice leaves the name from the earlier successful choice in place.
  EXPECT_EQ(extractor.ZipName(), dir.Internal() + "\\chosen.zip");
}

TEST(Component, ChangedTimeStampReadsTheDirectoryAgain) {
  ScratchDir dir;
  MakeArchive(dir, "a.zip", "old");
  MakeArchive(dir, "b.zip", "new1 new2", "b comment");
  MakeArchive(dir, "c.zip", "newer", "c comment");
  // The three files get distinct time stamps, so swapping one in for a.zip always changes the time
  // the component compares.
  RunOrFail("touch -d '2020-01-01 10:00:00' a.zip && touch -d '2021-06-01 10:00:00' b.zip && "
            "touch -d '2022-06-01 10:00:00' c.zip",
            dir.Path());
  zip::TZipExtractor extractor;
  LoadArchive(extractor, dir / "a.zip");
  zip::TSortedZip* directory = extractor.Entries();

  // Reopening a file whose time stamp has not changed keeps the same directory object, not just
  // equal contents.
  extractor.OpenArchive();  // unchanged: the directory stays
  EXPECT_EQ(extractor.Entries(), directory);
  extractor.CloseArchive();

  // After the move, a.zip carries b.zip's entries and time stamp, so opening it reads the
  // directory again.
  RunOrFail("mv b.zip a.zip", dir.Path());
  extractor.OpenArchive();
  EXPECT_EQ(EntryNames(extractor.Entries()), (std::vector<std::string>{"new1", "new2"}));
  extractor.CloseArchive();

  // Loading a comment opens the archive, which may read a changed directory.
  RunOrFail("mv c.zip a.zip", dir.Path());
  EXPECT_EQ(extractor.LoadEntryComment(0), "c comment");
  EXPECT_EQ(EntryNames(extractor.Entries()), (std::vector<std::string>{"newer"}));
}

TEST(Component, SortedViewIsASecondListOverTheSameEntries) {
  ScratchDir dir;
  MakeArchive(dir, "s.zip", "c.txt a.txt B.txt");
  zip::TZipExtractor extractor;
  extractor.SortMode = zip::ByName;
  LoadArchive(extractor, dir / "s.zip");
  ASSERT_NE(extractor.SortedEntries(), extractor.Entries());
  // The name order ignores case: "B.txt" falls between "a.txt" and "c.txt". The unsorted list
  // keeps the archive's order.
  EXPECT_EQ(EntryNames(extractor.SortedEntries()), (std::vector<std::string>{"a.txt", "B.txt", "c.txt"}));
  EXPECT_EQ(EntryNames(extractor.Entries()), (std::vector<std::string>{"c.txt", "a.txt", "B.txt"}));
  // Both lists point to one entry object, so the view owns only its list and not the entries.
  EXPECT_EQ(extractor.SortedEntries()->Entry(0), extractor.Entries()->Entry(1));

  extractor.ApplySortMode(zip::ByNone);  // frees the view, not the entries
  EXPECT_EQ(extractor.SortedEntries(), extractor.Entries());
  EXPECT_EQ(EntryNames(extractor.Entries()), (std::vector<std::string>{"c.txt", "a.txt", "B.txt"}));

  // Changing the mode by hand and then the name must not free the entries twice.
  extractor.SortMode = zip::ByDate;
  extractor.SetZipName("");
  EXPECT_EQ(extractor.Entries(), nullptr);
}

// Two entries of one name are both kept in a sorted view; which one wins is
// the extraction's business.
TEST(Component, SortedViewKeepsEntriesOfTheSameName) {
  ScratchDir dir;
  // Python's zipfile warns when a name is written twice, so warnings are silenced to keep the run
  // clean.
  RunPythonOrFail(
      "import zipfile, warnings\n"
      "warnings.simplefilter('ignore')\n"
      "with zipfile.ZipFile('d.zip', 'w') as z:\n"
      "    z.writestr('b.txt', 'b')\n"
      "    z.writestr('a.txt', 'first')\n"
      "    z.writestr('a.txt', 'second')\n",
      dir.Path());
  zip::TZipExtractor extractor;
  extractor.SortMode = zip::ByName;
  LoadArchive(extractor, dir / "d.zip");
  EXPECT_EQ(EntryNames(extractor.SortedEntries()), (std::vector<std::string>{"a.txt", "a.txt", "b.txt"}));
}

// Zip64 records alone whose end record says the archive has thisDisk + 1
// parts, the central directory (one entry) at the end of the last part.
std::string Zip64PartNumbers(uint32_t thisDisk) {
  // The file is 56 bytes of Zip64 end record, 20 of locator and 22 of end record, which makes 98
  // bytes.
  constexpr uint64_t kFileSize = 56 + 20 + 22;
  Bytes records;
  // The record size 44 leaves out the 12 bytes of signature and size field. Both this disk and the
  // disk where the central directory starts are thisDisk.
  records.U32(zip::layout::kZip64EndSignature).U64(44).U16(45).U16(45).U32(thisDisk).U32(thisDisk);
  // One entry on this disk and one in total; the central directory's size is 0 and its offset is
  // 98, the very end of the file.
  records.U64(1).U64(1).U64(0).U64(kFileSize);
  // The locator names disk 0, the Zip64 end record at offset 0 and one disk in total.
  records.U32(zip::layout::kZip64LocatorSignature).U32(0).U64(0).U32(1);
  // All-ones fields in the plain end record send the reader to the Zip64 values.
  records.U32(zip::layout::kEndRecordSignature).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF);
  records.U32(0xFFFFFFFF).U32(0xFFFFFFFF).U16(0);
  return records.Str();
}

TEST(Component, EndRecordEdges) {
  enum Outcome { kRead, kIncomplete, kBad, kPartMissing };
  struct Case {
    const char* what;
    std::string bytes;
    Outcome outcome;
  };
  // An empty file is read as an archive with no entries. At 21 bytes a file is one byte short of
  // an end record, so it is treated as incomplete.
  for (const Case& c : {Case{"empty file", "", kRead}, Case{"21 bytes", std::string(21, 'x'), kIncomplete},
                        Case{"central directory on a later part", EndRecordOnly(0, 1), kIncomplete},
                        Case{"end record alone", EndRecordOnly(0, 0), kRead},
                        // A locator that names no Zip64 end record is a coincidence: the
                        // archive is read as a plain one.
                        Case{"Zip64 locator pointing past the end", Zip64LocatorPastTheEnd(), kRead},
                        // Part numbers are signed 32-bit, 1-based, and the part after
                        // the last one may be asked for: beyond that no part can be named.
                        Case{"largest usable part number", Zip64PartNumbers(0x7FFFFFFD), kPartMissing},
                        Case{"part count beyond the range", Zip64PartNumbers(0x7FFFFFFE), kBad},
                        Case{"part number at the limit", Zip64PartNumbers(0x7FFFFFFF), kBad},
                        Case{"part number all ones", Zip64PartNumbers(0xFFFFFFFF), kBad}}) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFile(dir / "e.zip", c.bytes);
    zip::TZipExtractor extractor;
    switch (c.outcome) {
      case kRead:
        EXPECT_NO_THROW(LoadArchive(extractor, dir / "e.zip"));
        EXPECT_EQ(extractor.EntryCount(), 0);
        EXPECT_NE(extractor.Entries(), nullptr);
        break;
      case kIncomplete:
        EXPECT_THROW(LoadArchive(extractor, dir / "e.zip"), zip::EIncompleteZip);
        EXPECT_EQ(extractor.DirectoryFailure, zip::dfIncomplete);
        break;
      case kBad:
        try {
          LoadArchive(extractor, dir / "e.zip");
          ADD_FAILURE() << "no exception";
        } catch (const zip::EBadZipFile& error) {
          EXPECT_STREQ(error.what(), "Not a valid zip file!");
        }
        // A bad archive is forgotten entirely, name included, unlike the incomplete case.
        EXPECT_EQ(extractor.ZipName(), "");
        EXPECT_EQ(extractor.DirectoryFailure, zip::dfPartOutOfRange);
        break;
      case kPartMissing:
        // Here the read gets as far as opening another part file, which does not exist.
        EXPECT_THROW(LoadArchive(extractor, dir / "e.zip"), platform::EFOpenError);
        break;
    }
  }
}

TEST(Component, FindEndRecordGivesTheCommentPosition) {
  ScratchDir dir;
  Bytes archive;
  archive.Raw(std::string(40, 'd'));
  archive.U32(zip::layout::kEndRecordSignature).U16(0).U16(0).U16(0).U16(0).U32(0).U32(0).U16(5).Raw("hello");
  WriteFile(dir / "c.zip", archive.Str());
  platform::TFileStream stream(dir.Internal() + "\\c.zip", platform::fmOpenRead);
  zip::TEndCentral end;
  ASSERT_TRUE(end.FindEndRecord(stream));
  // 40 bytes of padding plus the 22-byte end record put the comment at offset 40 + 22 = 62.
  EXPECT_EQ(end.CommentPos, 62u);
  EXPECT_EQ(end.CommentLength, 5);
}

TEST(Component, FailedReadForgetsTheArchiveButIncompleteKeepsTheName) {
  ScratchDir dir;
  // The text is 21 bytes, too short for an end record, so it fails the same way as the 21-byte
  // case.
  WriteFile(dir / "n.zip", "not an archive at all");
  zip::TZipExtractor incomplete;
  EXPECT_THROW(LoadArchive(incomplete, dir / "n.zip"), zip::EIncompleteZip);
  EXPECT_FALSE(incomplete.ZipName().empty());
  EXPECT_EQ(incomplete.DirectoryFailure, zip::dfIncomplete);
  // A sound read that follows forgets the reason.
  WriteFile(dir / "sound.zip", EndRecordOnly(0, 0));
  LoadArchive(incomplete, dir / "sound.zip");
  EXPECT_EQ(incomplete.DirectoryFailure, zip::dfNone);

  zip::TZipExtractor missing;
  EXPECT_THROW(LoadArchive(missing, dir / "absent.zip"), platform::EFOpenError);
  // A file that cannot be opened leaves no name behind, unlike an incomplete one.
  EXPECT_TRUE(missing.ZipName().empty());
}

// A part cannot be rebuilt from its local headers alone.
TEST(Component, UnreadableCentralHeaderOfAPartFailsTheRead) {
  ScratchDir dir;
  Bytes archive;
  // These 'x' bytes sit where the end record says the central directory is, and they carry no
  // valid central header signature.
  archive.Raw(std::string(zip::layout::central::kSize, 'x'));
  // This disk and the directory's disk are both 1, with one entry on the disk and one in total.
  archive.U32(zip::layout::kEndRecordSignature).U16(1).U16(1).U16(1).U16(1);
  // The central directory is kSize bytes long and starts at offset 0, and there is no comment.
  archive.U32(zip::layout::central::kSize).U32(0).U16(0);
  WriteFile(dir / "last.zip", archive.Str());
  zip::TZipExtractor extractor;
  EXPECT_THROW_TEXT(LoadArchive(extractor, dir / "last.zip"), zip::EBadZipFile, "Not a valid zip file!");
  EXPECT_EQ(extractor.DirectoryFailure, zip::dfBadCentralHeader);
}

TEST(Component, AssignCopiesTheSettingsButNotTheDirectory) {
  ScratchDir dir;
  MakeArchive(dir, "a.zip", "x");
  zip::TZipExtractor source;
  LoadArchive(source, dir / "a.zip");
  source.SortMode = zip::ByName;
  source.IncompleteZipMode = zip::izAssumeBad;
  source.KeepZipOpen = true;
  source.DoProcessMessages = false;
  source.OEMConvert = zip::oemNever;
  source.BlockMode = zip::bmClassic;
  source.FlushFilesOnClose = true;
  source.OnInCompleteZip = [](zip::TZipExtractor*, zip::TIncompleteZipMode&) {};
  source.OnHandleMessage = [](zip::TZipExtractor*, int32_t, const std::string&, const std::string&, uint32_t,
                              int32_t&) {};

  zip::TZipExtractor copy;
  // Assign copies SortMode, IncompleteZipMode, KeepZipOpen, DoProcessMessages and OnInCompleteZip.
  // It leaves OEMConvert, BlockMode, FlushFilesOnClose and OnHandleMessage at their defaults, and
  // it never copies the directory.
  copy.Assign(source);
  EXPECT_EQ(copy.ZipName(), source.ZipName());
  EXPECT_EQ(copy.PartBaseName(), "");  // stored directly, without the setter's effects
  EXPECT_EQ(copy.Entries(), nullptr);
  EXPECT_EQ(copy.SortMode, zip::ByName);
  EXPECT_EQ(copy.IncompleteZipMode, zip::izAssumeBad);
  EXPECT_TRUE(copy.KeepZipOpen);
  EXPECT_FALSE(copy.DoProcessMessages);
  EXPECT_TRUE(copy.OnInCompleteZip);
  EXPECT_EQ(copy.OEMConvert, zip::oemAlways);
  EXPECT_EQ(copy.BlockMode, zip::bmStandard);
  EXPECT_FALSE(copy.FlushFilesOnClose);
  EXPECT_FALSE(copy.OnHandleMessage);
}

}  // namespace
