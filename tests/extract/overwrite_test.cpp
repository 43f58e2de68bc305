// What happens to a file that already exists: the five overwrite modes, the
// question, and the read-only retry.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"
#include "tests/extract/extract_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"

namespace extract_test {
namespace {

using namespace testing_support;

// The archive's a.txt says "new" and carries kSampleDateTime; the file on
// disk says "old" and is dated secondsAfterEntry after it.
struct Existing {
  // Every case builds its own scratch folder. The archive is written before out/a.txt, and the
  // file's date is set last, so the writes do not disturb the chosen date.
  explicit Existing(int secondsAfterEntry, bool readOnly = false) {
    WriteFile(dir / "a.zip", BuildArchive({{.name = "a.txt", .content = "new"}}));
    std::filesystem::create_directories(dir / "out");
    WriteFile(dir / "out/a.txt", "old");
    // The entry's DOS date becomes Unix seconds, then the offset is added: secondsAfterEntry -100
    // makes the file 100 seconds older than the entry, and 0 makes the two equal.
    time_t time = platform::DosDateTimeToUnixTime(kSampleDateTime) + secondsAfterEntry;
    // Access and modification times are both set to the same whole second, so the file carries the
    // chosen date whichever of the two is read.
    timespec times[2] = {{time, 0}, {time, 0}};
    ::utimensat(AT_FDCWD, (dir / "out/a.txt").c_str(), times, 0);
    // Mode 0444 takes away every write bit, so extraction meets a file it cannot simply open for
    // writing.
    if (readOnly) ::chmod((dir / "out/a.txt").c_str(), 0444);
  }
  std::string Content() const { return ReadFile(dir / "out/a.txt"); }
  ScratchDir dir;
};

// Each case gets a fresh file and extractor, so no case sees files left by another.
TEST(Overwrite, ModesAgainstTheFilesDate) {
  struct Case {
    zip::TUZOverwriteMode mode;
    int fileAge;  // seconds the file is newer than the entry
    bool replaced;
  };
  // ifNewer replaces only when the entry is strictly newer: fileAge -100 (older file) replaces, 0
  // and 100 keep it. ifOlder is the mirror image, and Never keeps even an older file.
  const Case cases[] = {
      {zip::Always, -100, true}, {zip::Always, 100, true},   {zip::Never, -100, false},
      {zip::ifNewer, -100, true}, {zip::ifNewer, 0, false},  {zip::ifNewer, 100, false},
      {zip::ifOlder, 100, true},  {zip::ifOlder, 0, false},  {zip::ifOlder, -100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.fileAge));
    Existing existing(c.fileAge);
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    zip.OverwriteMode = c.mode;
    EventLog log(zip);
    EXPECT_EQ(Extract(zip, existing.dir / "a.zip", existing.dir / "out"), c.replaced ? 1 : 0);
    EXPECT_EQ(existing.Content(), c.replaced ? "new" : "old");
    // A kept file must give exactly one skip event with reason srNoOverwrite and no other skip.
    if (!c.replaced) {
      std::string skipped = "skip srNoOverwrite a.txt 0";
      EXPECT_EQ(log.Only("skip"), std::vector<std::string>{skipped});
    }
  }
}

TEST(Overwrite, PromptAsksTheHandlerWhichMayRename) {
  for (bool answer : {false, true}) {
    Existing existing(0);
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    zip.OverwriteMode = zip::Prompt;
    EventLog log(zip);
    // The handler EventLog installed is kept and called first, so the prompt still appears in the
    // log after this wrapper replaces it.
    auto logged = zip.OnPromptForOverwrite;
    zip.OnPromptForOverwrite = [&](zip::TZipExtractor* sender, bool& overwrite, int32_t i, std::string& fname) {
      logged(sender, overwrite, i, fname);
      // The handler is asked with overwrite false and decides by setting it.
      EXPECT_FALSE(overwrite);
      overwrite = answer;
      // The new name holds for both answers: a yes writes the entry to a.txt.renamed, and a no
      // reports the skip under that name.
      fname += ".renamed";
    };
    EXPECT_EQ(Extract(zip, existing.dir / "a.zip", existing.dir / "out"), answer ? 1 : 0);
    // The original file keeps "old" in both cases, because the only write goes to the renamed
    // file.
    EXPECT_EQ(existing.Content(), "old");
    EXPECT_EQ(std::filesystem::exists(existing.dir / "out/a.txt.renamed"), answer);
    std::vector<std::string> expected = {"info 1 3", "start 0 a.txt", "prompt 0 a.txt"};
    expected.push_back(answer ? "end 0 a.txt.renamed" : "skip srNoOverwrite a.txt.renamed 0");
    expected.push_back(std::string("complete ") + (answer ? "1" : "0"));
    EXPECT_EQ(log.Lines(), expected);
  }
}

TEST(Overwrite, PromptWithoutHandlerAsksTheUser) {
  // No OnPromptForOverwrite handler is set, so the question goes through the message box hook,
  // which ScopedHook replaces only for this loop pass.
  for (int answer : {platform::IDYES, platform::IDNO}) {
    Existing existing(0);
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    zip.OverwriteMode = zip::Prompt;
    std::vector<std::string> asked;
    platform::ScopedHook box(platform::SetMessageBoxHook,
                             [&](const std::string& text, const std::string& caption, uint32_t flags) {
                               asked.push_back(text + "|" + caption + "|" + std::to_string(flags));
                               return answer;
                             });
    EXPECT_EQ(Extract(zip, existing.dir / "a.zip", existing.dir / "out"), answer == platform::IDYES ? 1 : 0);
    // The user must be asked exactly once, with the file's name in the text.
    EXPECT_EQ(asked, std::vector<std::string>{"Replace existing file a.txt?|File Exists Alert|4"});
    EXPECT_EQ(existing.Content(), answer == platform::IDYES ? "new" : "old");
  }
}

// Without ReplaceReadOnly the failure is reported as srCreateError, not srNoOverwrite: the engine
// tries the write and fails, rather than choosing to keep the file.
TEST(Overwrite, ReadOnlyFilesAreReplacedOnlyWithReplaceReadOnly) {
  for (bool replaceReadOnly : {true, false}) {
    SCOPED_TRACE(replaceReadOnly);
    Existing existing(0, true);
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    zip.ReplaceReadOnly = replaceReadOnly;
    EventLog log(zip);
    EXPECT_EQ(Extract(zip, existing.dir / "a.zip", existing.dir / "out"), replaceReadOnly ? 1 : 0);
    EXPECT_EQ(existing.Content(), replaceReadOnly ? "new" : "old");
    if (!replaceReadOnly) {
      EXPECT_EQ(log.Only("skip"), std::vector<std::string>{"skip srCreateError a.txt 0"});
    }
  }
}

// The installation keeps the file about to be replaced by a hard link made
// when OnStartUnZip names it. The replacement takes the old file's place by
// a rename, so the link keeps the old contents and mode (read-only ones
// too, whose attribute is not cleared), and nothing but the final name is
// left in the folder.
TEST(Overwrite, AReplacementLeavesTheOldFileToALinkMadeAtTheStart) {
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly);
    Existing existing(0, readOnly);
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    // The old file's mode and inode are read before extraction, so they can be compared with what
    // the link holds afterwards.
    struct stat old {};
    ::stat((existing.dir / "out/a.txt").c_str(), &old);
    std::string kept;
    // fname arrives in the engine's path form and goes through ToOsPath before link(). An ASSERT
    // failure here leaves only the handler, but the failure is still recorded.
    zip.OnStartUnZip = [&](zip::TZipExtractor*, int32_t, std::string& fname, bool&) {
      kept = fname;
      ASSERT_EQ(::link(platform::ToOsPath(fname).c_str(), (existing.dir / "kept").c_str()), 0);
    };
    EXPECT_EQ(Extract(zip, existing.dir / "a.zip", existing.dir / "out"), 1);
    // The name passed to the handler joins the folder and entry name with a backslash.
    EXPECT_EQ(kept, platform::FromOsPath(existing.dir / "out") + "\\a.txt");
    EXPECT_EQ(existing.Content(), "new");
    EXPECT_EQ(ReadFile(existing.dir / "kept"), "old");
    struct stat info {};
    ::stat((existing.dir / "kept").c_str(), &info);
    EXPECT_EQ(info.st_mode, old.st_mode);
    // The same inode shows the link still points to the original file. The new contents therefore
    // reached a.txt by taking its name, not by rewriting the old file.
    EXPECT_EQ(info.st_ino, old.st_ino);
    // One item means no temporary file is left beside a.txt.
    EXPECT_EQ(ReadTree(existing.dir / "out").size(), 1u);
    std::filesystem::remove(existing.dir / "kept");
  }
}

// ifNewer forces a comparison of dates, and turning February 30 into a time throws. The exception
// leaves Extract, but "complete 0" is still logged and the file stays untouched.
TEST(Overwrite, ADateThatDoesNotExistEndsTheRunWhenDatesAreCompared) {
  Existing existing(0);
  WriteFile(existing.dir / "a.zip",
            BuildArchive({{.name = "a.txt", .content = "new", .dateTime = DosDateTime(2021, 2, 30, 10, 0, 0)}}));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  zip.OverwriteMode = zip::ifNewer;
  EventLog log(zip);
  EXPECT_THROW(Extract(zip, existing.dir / "a.zip", existing.dir / "out"), platform::EConvertError);
  EXPECT_EQ(log.Lines().back(), "complete 0");
  EXPECT_EQ(existing.Content(), "old");
}

}  // namespace
}  // namespace extract_test
