// The extraction settings: their setters, the directory question, and what
// Assign copies.
#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/ui_hooks.h"
#include "tests/support/expect_throw.h"
#include "tests/support/scratch_dir.h"
#include "zip/errors.h"
#include "zip/zip_extractor.h"

namespace extract_test {
namespace {

using namespace testing_support;

// SetDestDir drops a trailing backslash, while SetRootDir adds one and makes RelativePathList hold
// only the new root. An empty root stays empty rather than becoming a lone backslash.
TEST(Settings, SettersKeepTheirForms) {
  zip::TZipExtractor zip;
  zip.SetDestDir("C:\\App\\");
  EXPECT_EQ(zip.DestDir(), "C:\\App");
  zip.SetRootDir("Top");
  EXPECT_EQ(zip.RootDir(), "Top\\");
  EXPECT_EQ(zip.RelativePathList, (platform::TStringList{"Top\\"}));
  zip.SetRootDir("");
  EXPECT_EQ(zip.RootDir(), "");
  EXPECT_EQ(zip.RelativePathList, (platform::TStringList{""}));
}

TEST(Settings, AskingForTheDirectory) {
  ScratchDir dir;
  zip::TZipExtractor zip;
  std::string offeredStart;
  // The answer ends in a backslash, so the test shows that the chosen path is stored trimmed.
  std::optional<std::string> answer = dir.Internal() + "\\chosen\\";
  platform::ScopedHook dialog(platform::SetSelectDirectoryHook,
                              [&](const std::string& start) -> std::optional<std::string> {
                                offeredStart = start;
                                return answer;
                              });
  zip.SetDestDir("?");
  EXPECT_EQ(zip.DestDir(), dir.Internal() + "\\chosen");
  EXPECT_EQ(offeredStart, platform::GetCurrentDir());  // the old value named no directory
  answer.reset();  // closed without a choice
  // When the dialog closes without a choice, EUserCanceled is thrown and the DestDir set before is
  // kept.
  EXPECT_THROW_TEXT(zip.SetDestDir("?"), zip::EUserCanceled, "User canceled Set Desination Directory");
  EXPECT_EQ(zip.DestDir(), dir.Internal() + "\\chosen");
}

// Checks the defaults of a fresh extractor, then changes every setting away from its default, so
// that Assign must copy each one for the checks to pass.
TEST(Settings, DefaultsAndAssign) {
  zip::TZipExtractor source;
  EXPECT_EQ(source.OverwriteMode, zip::Prompt);
  EXPECT_FALSE(source.RecreateDirs);
  EXPECT_FALSE(source.DoAll);
  EXPECT_TRUE(source.RetainAttributes);
  EXPECT_FALSE(source.ReplaceReadOnly);
  EXPECT_EQ(source.DestDir(), "");
  EXPECT_EQ(source.Inflater, nullptr);  // zlib

  source.SetDestDir("\\dest");
  source.SetRootDir("root");
  source.RecreateDirs = true;
  source.OverwriteMode = zip::ifOlder;
  source.FilesList.Add("*.txt");
  source.DoAll = true;
  source.RetainAttributes = false;
  source.ReplaceReadOnly = true;
  // The maker is never called; it only has to compare equal after the copy.
  zip::TInflaterMaker maker = [] { return std::unique_ptr<zip::TRawInflater>(); };
  source.Inflater = maker;
  int called = 0;
  source.OnEndUnZip = [&](zip::TZipExtractor*, int32_t, const std::string&) { ++called; };
  source.OnUnZipComplete = [&](zip::TZipExtractor*, int32_t) { ++called; };

  zip::TZipExtractor copy;
  copy.Assign(source);
  EXPECT_EQ(copy.DestDir(), "\\dest");
  EXPECT_EQ(copy.RootDir(), "root\\");
  EXPECT_EQ(copy.RelativePathList, source.RelativePathList);
  EXPECT_TRUE(copy.RecreateDirs);
  EXPECT_EQ(copy.OverwriteMode, zip::ifOlder);
  EXPECT_EQ(copy.FilesList, source.FilesList);
  EXPECT_TRUE(copy.DoAll);
  EXPECT_FALSE(copy.RetainAttributes);
  EXPECT_TRUE(copy.ReplaceReadOnly);
  EXPECT_EQ(copy.Inflater, maker);
  // Calling the copy's handlers raises the counter captured by the source's handlers, which shows
  // that the handlers themselves were copied, captures included.
  copy.OnEndUnZip(&copy, 0, "");
  copy.OnUnZipComplete(&copy, 0);
  EXPECT_EQ(called, 2);
}

}  // namespace
}  // namespace extract_test
