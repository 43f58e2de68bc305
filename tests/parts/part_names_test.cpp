// Names of split parts, disk prompts and the message routine.
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/paths.h"
#include "zip/errors.h"
#include "zip/zip_extractor.h"
#include "tests/support/scratch_dir.h"

using namespace testing_support;

namespace {

// The name SwitchToPart tries for a part that does not exist, as its
// open error reports it.
std::string NameTried(zip::TZipExtractor& extractor, int32_t n) {
  // SwitchToPart is called only to make it fail; the part's name is read from the open error
  // rather than from the extractor.
  try {
    extractor.SwitchToPart(n);
  } catch (const platform::EFOpenError& error) {
    std::string message = error.what();
    // The open error quotes the name in double quotes (see OpenErrorNamesTheFileAndTheReason), so
    // the text between the first quote and the next one is the name that was tried.
    size_t open = message.find('"');
    return message.substr(open + 1, message.find('"', open + 1) - open - 1);
  }
  // Reached only if a file with the tried name opened, so that a comparison shows this value
  // instead of a name.
  return "(opened)";
}

TEST(PartNames, BothBlockModes) {
  struct Case {
    zip::TBlockMode mode;
    int32_t part;
    bool readingDirectory;
    const char* expected;
  };
  // No file exists, so each case sees the name the open error reports. Classic mode replaces the
  // extension by the part number padded to three digits (3 gives .003, 12 gives .012, 1234 stays
  // .1234). Standard mode appends .z and two digits to the whole zip name (1 gives a.zip.z01, 123
  // gives .z123), and only the last part during a directory read uses the zip name itself.
  for (const Case& c : {
           Case{zip::bmClassic, 3, false, "C:\\x\\a.003"},
           Case{zip::bmClassic, 12, false, "C:\\x\\a.012"},
           Case{zip::bmClassic, 1234, false, "C:\\x\\a.1234"},
           Case{zip::bmClassic, 4, true, "C:\\x\\a.004"},
           Case{zip::bmStandard, 1, false, "C:\\x\\a.zip.z01"},
           Case{zip::bmStandard, 2, true, "C:\\x\\a.zip.z02"},
           Case{zip::bmStandard, 4, true, "C:\\x\\a.zip"},      // the last part during a directory read
           Case{zip::bmStandard, 4, false, "C:\\x\\a.zip.z04"},  // the same part while extracting
           Case{zip::bmStandard, 123, false, "C:\\x\\a.zip.z123"},
       }) {
    // A fresh extractor for each case, so no part opened or name set by an earlier case carries
    // over.
    zip::TZipExtractor extractor;
    extractor.SetZipName("C:\\x\\a.zip");
    extractor.VolumeMode = zip::vmSplitParts;
    extractor.BlockMode = c.mode;
    // With four parts, part 4 is the last, the only part whose name depends on ReadingDirectory.
    extractor.PartCount = 4;
    extractor.ReadingDirectory = c.readingDirectory;
    EXPECT_EQ(NameTried(extractor, c.part), c.expected) << c.part;
  }
}

// Where only the names other writers use exist, those parts are opened.
TEST(PartNames, CommonNamesWhenTheOwnOnesAreMissing) {
  struct Case {
    const char* present;  // files in the folder
    int32_t part;
    const char* opened;
  };
  for (const Case& c : {
           // With only s.z01-style names present the extractor opens them in place of its own
           // s.zip.z01 names; the last row shows that its own name wins when both exist.
           Case{"s.z01 s.z02 s.zip", 1, "s.z01"},
           Case{"s.z01 s.z02 s.zip", 2, "s.z02"},
           Case{"s.z01 s.z02 s.zip", 3, "s.zip"},  // the last part while extracting
           Case{"s.zip.z01 s.z01 s.zip", 1, "s.zip.z01"},
       }) {
    ScratchDir dir;
    std::string present = c.present;
    // The list is split on single spaces. find gives npos for the last word and min clamps it to
    // the size, so the last word ends at the string's end and start then passes the size, ending
    // the loop.
    for (size_t start = 0, end; start < present.size(); start = end + 1) {
      end = std::min(present.find(' ', start), present.size());
      // Only the names matter; the contents are never read here.
      WriteFile(dir / present.substr(start, end - start), "part");
    }
    zip::TZipExtractor extractor;
    extractor.SetZipName(dir.Internal() + "\\s.zip");
    extractor.VolumeMode = zip::vmSplitParts;
    // Three parts make part 3 the last, which ReadingDirectory (left as constructed) maps here
    // onto s.zip, the base name.
    extractor.PartCount = 3;
    extractor.SwitchToPart(c.part);
    // ZipName follows the file that was actually opened, so it shows which of the candidate names
    // was taken.
    EXPECT_EQ(extractor.ZipName(), dir.Internal() + "\\" + c.opened) << c.present << " part " << c.part;
  }
}

TEST(PartNames, HandlerNamesTheParts) {
  zip::TZipExtractor extractor;
  extractor.SetZipName("C:\\x\\a.zip");
  extractor.VolumeMode = zip::vmSplitParts;
  extractor.PartCount = 2;
  extractor.ReadingDirectory = true;
  std::vector<std::tuple<std::string, int32_t, zip::TSplitPartType>> asked;
  // The handler gets the base name without .zip, the part number and whether the part is the first
  // or the last; whatever it leaves in name is what the extractor tries to open.
  extractor.OnFileNameForSplitPart = [&](zip::TZipExtractor*, std::string& name, int32_t n,
                                         zip::TSplitPartType type) {
    asked.emplace_back(name, n, type);
    name = "\\parts\\" + std::to_string(n);
  };
  EXPECT_EQ(NameTried(extractor, 1), "\\parts\\1");
  EXPECT_EQ(NameTried(extractor, 2), "\\parts\\2");
  // One call per switch, in order. With two parts, part 1 is spFirst and part 2 is spLast.
  EXPECT_EQ(asked, (std::vector<std::tuple<std::string, int32_t, zip::TSplitPartType>>{
                       {"C:\\x\\a", 1, zip::spFirst}, {"C:\\x\\a", 2, zip::spLast}}));
}

// The part after the one open, as a directory read asks for it, up to the
// last part number that can be named.
TEST(PartNames, NextPartUpToTheLastNumber) {
  zip::TZipExtractor extractor;
  extractor.SetZipName("C:\\x\\a.zip");
  extractor.VolumeMode = zip::vmSplitParts;
  extractor.BlockMode = zip::bmClassic;
  // The test looks only at which part NextPart tries to open, so the stream and the entry hold no
  // data.
  platform::TStream* stream = nullptr;
  zip::TZipHeaderInfo entry;
  // CurrentPart counts from zero, so NextPart asks for the part numbered kMaxPartCount. Its
  // classic-mode name keeps all its digits, as any number longer than three does.
  extractor.CurrentPart = zip::TZipExtractor::kMaxPartCount - 1;
  try {
    extractor.NextPart(entry, stream);
    ADD_FAILURE() << "opened a part that does not exist";
  } catch (const platform::EFOpenError& error) {
    EXPECT_NE(std::string(error.what()).find("C:\\x\\a.2147483647"), std::string::npos) << error.what();
  }
  // One part further no number can be named, and NextPart rejects the archive as bad instead of
  // failing to open a file.
  extractor.CurrentPart = zip::TZipExtractor::kMaxPartCount;
  EXPECT_THROW(extractor.NextPart(entry, stream), zip::EBadZipFile);
}

TEST(DiskPrompt, CancelThroughTheMessageHandlerStopsTheSwitch) {
  ScratchDir dir;
  // In disk-set mode every disk carries the same file name, so one file stands for disk 2.
  WriteFile(dir / "set.zip", "disk");
  zip::TZipExtractor extractor;
  extractor.SetZipName(dir.Internal() + "\\set.zip");
  // vmDiskSet makes a switch prompt for the disk through OnHandleMessage instead of working out a
  // part name.
  extractor.VolumeMode = zip::vmDiskSet;
  struct Message {
    int32_t id;
    std::string text, caption;
    uint32_t flags;
  };
  std::vector<Message> messages;
  // An answer of 2 ends the switch with EUserCanceled, as the catch below checks; 1 lets it go on.
  int32_t answer = 2;
  extractor.OnHandleMessage = [&](zip::TZipExtractor*, int32_t id, const std::string& text,
                                  const std::string& caption, uint32_t flags, int32_t& result) {
    messages.push_back({id, text, caption, flags});
    result = answer;
  };
  try {
    extractor.SwitchToPart(2);
    ADD_FAILURE() << "no exception";
  } catch (const zip::EUserCanceled& error) {
    EXPECT_STREQ(error.what(), "User canceled loading new disk.");
  }
  // A single prompt: the cancel ends the switch at once, with no second prompt.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, 184);
  EXPECT_EQ(messages[0].text, "Please insert disk 2 of the multi-disk set.");
  EXPECT_EQ(messages[0].caption, "");
  EXPECT_EQ(messages[0].flags, 1u);
  // After the cancel no archive file is left open.
  EXPECT_EQ(extractor.ArchiveFile(), nullptr);

  // OK with the disk in place (no labels on this system to check).
  answer = 1;
  // With label checks off, an answer of 1 is enough to open the file again.
  extractor.CheckVolumeLabels = false;
  extractor.SwitchToPart(2);
  // SwitchToPart takes part numbers from 1, while CurrentPart counts from 0.
  EXPECT_EQ(extractor.CurrentPart, 1);
  EXPECT_EQ(extractor.ZipName(), dir.Internal() + "\\set.zip");
}

TEST(DiskPrompt, NextDiskHandlerSuppliesOrCancels) {
  ScratchDir dir;
  WriteFile(dir / "other.zip", "disk");
  zip::TZipExtractor extractor;
  // gone.zip does not exist and VolumeMode is left as constructed, so the extractor asks
  // OnGetNextDisk for a name.
  extractor.SetZipName(dir.Internal() + "\\gone.zip");
  std::vector<int32_t> asked;
  std::string supply = dir.Internal() + "\\other.zip";
  extractor.OnGetNextDisk = [&](zip::TZipExtractor*, int32_t n, std::string& name) {
    asked.push_back(n);
    name = supply;
  };
  // The name the handler supplies is opened and becomes the zip name.
  extractor.SwitchToPart(2);
  EXPECT_EQ(extractor.ZipName(), supply);
  // An empty name from the handler counts as a cancel.
  supply.clear();
  EXPECT_THROW(extractor.SwitchToPart(3), zip::EUserCanceled);
  // The handler is called once per switch, with the part numbers as SwitchToPart received them.
  EXPECT_EQ(asked, (std::vector<int32_t>{2, 3}));
}

TEST(DiskPrompt, SingleFileWithoutHandlerReportsTheMissingFile) {
  zip::TZipExtractor extractor;
  extractor.SetZipName("\\no\\such\\archive.zip");
  // With no handler and no volume mode set, the failed open of the missing file itself comes
  // through as EFOpenError.
  EXPECT_THROW(extractor.SwitchToPart(2), platform::EFOpenError);
}

TEST(EngineMessages, HandlerAnswersElseTheMessageBox) {
  zip::TZipExtractor extractor;
  // Without a GUI the box writes to standard error and gives its default.
  EXPECT_EQ(extractor.ShowEngineMessage(197, "Unknown Compression Method", "Zip Error", 0), 1);
  // Without a handler the default answer depends on the flags: 1 for flags 0, 7 for flags 4.
  EXPECT_EQ(extractor.ShowEngineMessage(196, "Replace existing file a.txt?", "File Exists Alert", 4), 7);
  // The handler overwrites result only for id 196; for other ids it leaves the value it was given.
  extractor.OnHandleMessage = [](zip::TZipExtractor*, int32_t id, const std::string&, const std::string&, uint32_t,
                                 int32_t& result) { result = id == 196 ? 6 : result; };
  EXPECT_EQ(extractor.ShowEngineMessage(196, "Replace existing file a.txt?", "File Exists Alert", 4), 6);
}

}  // namespace
