// Conditions that end a run: a truncated archive, corrupt Deflate data, a
// full disk. The clean-up runs, the files already extracted stay, the
// entry that failed leaves nothing, and the exception reaches the caller.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/extract/extract_support.h"
#include "tests/support/deflate_streams.h"
#include "tests/support/expect_throw.h"
#include "tests/support/inflaters.h"
#include "tests/support/sample_data.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"
#include "zip/errors.h"

namespace extract_test {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

TEST(RunEnds, AnArchiveShorterThanItsEntryIsAPrematureEnd) {
  ScratchDir dir;
  WriteFile(dir / "t.zip", BuildArchive({
                               {.name = "first.txt", .content = "fine"},
                               {.name = "second.txt", .content = "fine too"},
                               {.name = "cut.bin", .content = SampleNoise(100000), .dataWritten = 1000},
                           }));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  zip.FilesList.Add("*");
  EventLog log(zip);
  EXPECT_THROW_TEXT(Extract(zip, dir / "t.zip", dir / "out"), zip::EFatalUnzipError, "Premature end of file reached");
  EXPECT_EQ(log.Lines().back(), "complete 2");
  EXPECT_EQ(zip.FilesList.Count(), 0);
  EXPECT_FALSE(zip.KeepZipOpen);
  EXPECT_EQ(ReadFile(dir / "out/first.txt"), "fine");
  EXPECT_EQ(ReadFile(dir / "out/second.txt"), "fine too");
  // Nothing of the failed entry stays.
  EXPECT_FALSE(fs::exists(dir / "out/cut.bin"));
}

class RunEndsWithEachInflater : public WithEachInflater {};
INSTANTIATE_FOR_EACH_INFLATER(RunEndsWithEachInflater);

// The inflater is released on this path too; the sanitizer build's leak
// checker fails the test otherwise.
TEST_P(RunEndsWithEachInflater, CorruptDeflateDataEndTheRun) {
  ScratchDir dir;
  WriteFile(dir / "c.zip", BuildArchive({
                               {.name = "first.txt", .content = "fine", .method = 8},
                               {.name = "bad.bin", .content = SampleText(5000), .method = 8, .data = "\x07junk"},
                               {.name = "last.txt", .content = "never"},
                           }));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  zip.Inflater = Inflater();
  EventLog log(zip);
  EXPECT_THROW_TEXT(Extract(zip, dir / "c.zip", dir / "out"), zip::EZCompressionError, "error");
  EXPECT_EQ(log.Lines().back(), "complete 1");
  EXPECT_EQ(ReadFile(dir / "out/first.txt"), "fine");
  EXPECT_FALSE(fs::exists(dir / "out/bad.bin"));
  EXPECT_FALSE(fs::exists(dir / "out/last.txt"));
  // The component is usable again: the next run reads the same archive.
  zip.FilesList.Add("first.txt");
  zip.DoAll = false;
  EXPECT_EQ(zip.UnZip(), 1);
}

// A damaged stream that ISA-L decodes without error: under zlib the run
// ends at it, as at any damaged Deflate data; under ISA-L the entry stands
// or falls by its CRC, and the run goes on.
TEST(RunEnds, AnIncompleteCodeSetEndsTheRunOnlyUnderZlib) {
  ScratchDir dir;
  WriteFile(dir / "i.zip", BuildArchive({
                               {.name = "first.txt", .content = "fine", .method = 8},
                               {.name = "intact.txt", .content = "aaaa", .method = 8, .data = kIncompleteCodeSet},
                               {.name = "damaged.txt", .content = "abcd", .method = 8, .data = kIncompleteCodeSet},
                               {.name = "last.txt", .content = "reached", .method = 8},
                           }));
  for (const InflaterParam& inflater : BothInflaters()) {
    SCOPED_TRACE(inflater.name);
    if (!inflater.builtIn) continue;
    ScratchDir out;
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    zip.Inflater = inflater.maker;
    EventLog log(zip);
    if (inflater.maker == nullptr) {
      EXPECT_THROW_TEXT(Extract(zip, dir / "i.zip", out.Path()), zip::EZCompressionError, "error");
      EXPECT_EQ(log.Lines().back(), "complete 1");
      EXPECT_FALSE(fs::exists(out / "intact.txt"));
      EXPECT_FALSE(fs::exists(out / "last.txt"));
      continue;
    }
    EXPECT_EQ(Extract(zip, dir / "i.zip", out.Path()), 3);
    EXPECT_EQ(log.Only("badcrc").size(), 1u) << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(ReadFile(out / "intact.txt"), "aaaa");
    EXPECT_FALSE(fs::exists(out / "damaged.txt"));
    EXPECT_EQ(ReadFile(out / "last.txt"), "reached");
  }
}

// A destination on a file system that fills up: the writes fail.
// Runs in a child process with its own mount namespace, so the small tmpfs
// disappears with it.
TEST(RunEnds, AFullDiskEndsTheRunWithCantWrite) {
  ScratchDir dir;
  WriteFile(dir / "f.zip", BuildArchive({{.name = "big.bin", .content = SampleNoise(1 << 20), .method = 8}}));
  fs::create_directories(dir / "small");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=256k") != 0)
      ::_exit(77);
    try {
      zip::TZipExtractor zip;
      ConfigureLikeTheUpdater(zip);
      Extract(zip, dir / "f.zip", dir / "small");
    } catch (const zip::ECantWriteUCF& error) {
      ::_exit(std::string(error.what()) == "Cant write uncompressed file" ? 0 : 3);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no exception, 2: another exception, 3: another text";
}

}  // namespace
}  // namespace extract_test
