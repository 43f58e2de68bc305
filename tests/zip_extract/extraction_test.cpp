// zip-extract ARCHIVE [DESTDIR]: the updater's settings, the options that
// change them, the reports and the exit status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/zip_extract/tool_run.h"

namespace zip_extract_test {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// a.txt, sub/b.txt and other/c.log, made by Info-ZIP zip.
void MakeArchive(const ScratchDir& dir) {
  RunOrFail("mkdir -p in/sub in/other && printf aaa > in/a.txt && printf bbb > in/sub/b.txt && "
            "printf ccc > in/other/c.log && cd in && zip -q -r ../t.zip .",
            dir.Path());
}

TEST(ZipExtractExtract, ExtractsLikeTheUpdaterIntoTheCurrentDirectory) {
  ScratchDir dir;
  MakeArchive(dir);
  fs::create_directories(dir / "cwd");
  WriteFile(dir / "cwd/a.txt", "old");
  ::chmod((dir / "cwd/a.txt").c_str(), 0444);  // replaced all the same
  CommandResult result = RunCommand(std::string(ZIP_EXTRACT_BINARY) + " ../t.zip", dir / "cwd");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, "5 of 5 entries extracted\n");
  EXPECT_EQ(ReadFile(dir / "cwd/a.txt"), "aaa");
  EXPECT_EQ(ReadFile(dir / "cwd/sub/b.txt"), "bbb");
  EXPECT_EQ(ReadFile(dir / "cwd/other/c.log"), "ccc");
}

TEST(ZipExtractExtract, AMissingShortRelativeDestinationIsMade) {
  ScratchDir dir;
  MakeArchive(dir);
  ToolRun run = ZipExtract("t.zip d1/d2", dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "d1/d2/sub/b.txt"), "bbb");
}

TEST(ZipExtractExtract, OptionsChangeTheSettings) {
  struct Case {
    std::string options;
    std::vector<std::string> files;  // under out/
    int exitCode;
  };
  const Case cases[] = {
      {"-j", {"a.txt", "b.txt", "c.log"}, 0},
      {"-f 'sub/*.TXT'", {"sub/b.txt"}, 0},
      {"-f '*.log' -f a.txt", {"a.txt", "other/c.log"}, 0},
      {"--root sub", {"a.txt", "b.txt", "other/c.log"}, 0},
      {"-q", {"a.txt", "other/c.log", "sub/b.txt"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ScratchDir dir;
    MakeArchive(dir);
    ToolRun run = ZipExtract(c.options + " t.zip out", dir);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    std::vector<std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(dir / "out"))
      if (item.is_regular_file()) files.push_back(fs::relative(item.path(), dir / "out").string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(run.out.empty(), c.options == "-q");
  }
}

TEST(ZipExtractExtract, SkippedEntriesAreReportedAndExitWithOne) {
  struct Case {
    std::string options;
    std::string report;
  };
  const Case cases[] = {
      {"-o never", "zip-extract: skipped out/a.txt: the file exists and overwrite mode never keeps it\n"},
      {"-o newer", "zip-extract: skipped out/a.txt: the file exists and overwrite mode newer keeps it\n"},
      {"-o prompt", "zip-extract: skipped out/a.txt: the file exists and overwrite mode prompt keeps it\n"},
      {"--no-replace-readonly",
       "zip-extract: skipped out/a.txt: the file cannot be created there, or would lie outside the destination\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ScratchDir dir;
    MakeArchive(dir);
    fs::create_directories(dir / "out");
    WriteFile(dir / "out/a.txt", "old");
    time_t tomorrow = ::time(nullptr) + 86400;  // newer than the entry
    timespec times[2] = {{tomorrow, 0}, {tomorrow, 0}};
    ::utimensat(AT_FDCWD, (dir / "out/a.txt").c_str(), times, 0);
    ::chmod((dir / "out/a.txt").c_str(), 0444);
    ToolRun run = ZipExtract(c.options + " -f a.txt t.zip out < /dev/null", dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.report);
    EXPECT_EQ(run.out, "0 of 1 entries extracted\n");
    EXPECT_EQ(ReadFile(dir / "out/a.txt"), "old");
  }
}

TEST(ZipExtractExtract, EncryptedAndDamagedEntriesAreReported) {
  ScratchDir dir;
  RunOrFail("printf secret > s.txt && printf plain > p.txt && zip -q -P pw e.zip s.txt && zip -q e.zip p.txt",
            dir.Path());
  // The stored CRC-32 of p.txt made wrong in the central directory.
  RunPythonOrFail(
      "data = bytearray(open('e.zip', 'rb').read())\n"
      "at = data.rindex(b'PK\\x01\\x02')\n"
      "data[at + 16] ^= 0xFF\n"
      "open('e.zip', 'wb').write(data)\n",
      dir.Path());
  ToolRun run = ZipExtract("-p wrong e.zip out", dir);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("zip-extract: skipped s.txt: encrypted, and no password or a wrong one was given\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("zip-extract: failed p.txt: the data do not check out (CRC-32 computed "), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir / "out/s.txt"));
  EXPECT_FALSE(fs::exists(dir / "out/p.txt"));
}

TEST(ZipExtractExtract, ARunThatEndsWithAnErrorExitsWithTwo) {
  ScratchDir dir;
  MakeArchive(dir);
  // Cut inside the data of the entries: the end record goes, so the
  // archive reads as the first part of a set whose rest is missing.
  RunOrFail("head -c 60 t.zip > cut.zip", dir.Path());
  ToolRun run = ZipExtract("cut.zip out", dir);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "zip-extract: Incomplete Zip File\n");
  EXPECT_EQ(run.out, "");
}

TEST(ZipExtractExtract, ThePromptIsAskedOnATerminal) {
  for (const char* answer : {"y", "n"}) {
    SCOPED_TRACE(answer);
    ScratchDir dir;
    MakeArchive(dir);
    fs::create_directories(dir / "out");
    WriteFile(dir / "out/a.txt", "old");
    ToolRun run = ZipExtractOnTerminal("-o prompt -f a.txt t.zip out", std::string(answer) + "\n", dir);
    EXPECT_NE(run.out.find("File Exists Alert: Replace existing file a.txt? [y/n]"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(dir / "out/a.txt"), answer == std::string("y") ? "aaa" : "old");
    EXPECT_EQ(run.exitCode, answer == std::string("y") ? 0 : 1);
  }
}

TEST(ZipExtractExtract, AProgressBarOnATerminal) {
  ScratchDir dir;
  RunOrFail("head -c 3000000 /dev/urandom > big.bin && zip -q -0 t.zip big.bin", dir.Path());
  ToolRun run = ZipExtractOnTerminal("t.zip out", "", dir);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("[##############################] 100% big.bin"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 of 1 entries extracted"), std::string::npos);
}

}  // namespace
}  // namespace zip_extract_test
