// zip-extract ARCHIVE [DESTDIR]: the updater's settings, the options that
// change them, the reports and the exit status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <regex>

#include "tests/support/deflate_streams.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"
#include "tests/zip_extract/tool_run.h"

namespace zip_extract_test {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// a.txt, sub/b.txt and other/c.log, made by Info-ZIP zip.
void MakeArchive(const ScratchDir& dir) {
  // The archive is made from inside in/, so its names are relative: a.txt, sub/b.txt and
  // other/c.log, plus the folder entries sub/ and other/ that Info-ZIP zip stores, five entries in
  // all.
  RunOrFail("mkdir -p in/sub in/other && printf aaa > in/a.txt && printf bbb > in/sub/b.txt && "
            "printf ccc > in/other/c.log && cd in && zip -q -r ../t.zip .",
            dir.Path());
}

// With no DESTDIR the archive goes into the working directory that RunCommand is given, here
// dir/cwd, which is why the archive is named as ../t.zip.
TEST(ZipExtractExtract, ExtractsLikeTheUpdaterIntoTheCurrentDirectory) {
  ScratchDir dir;
  MakeArchive(dir);
  fs::create_directories(dir / "cwd");
  // Made read-only below, so the test shows that replacing read-only files is on by default.
  WriteFile(dir / "cwd/a.txt", "old");
  ::chmod((dir / "cwd/a.txt").c_str(), 0444);  // replaced all the same
  CommandResult result = RunCommand(std::string(ZIP_EXTRACT_BINARY) + " ../t.zip", dir / "cwd");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // Five counts the two folder entries as well as the three files.
  EXPECT_EQ(result.output, "5 of 5 entries extracted\n");
  EXPECT_EQ(ReadFile(dir / "cwd/a.txt"), "aaa");
  EXPECT_EQ(ReadFile(dir / "cwd/sub/b.txt"), "bbb");
  EXPECT_EQ(ReadFile(dir / "cwd/other/c.log"), "ccc");
}

TEST(ZipExtractExtract, AMissingShortRelativeDestinationIsMade) {
  ScratchDir dir;
  MakeArchive(dir);
  // Neither d1 nor d2 exists beforehand; both levels must be made for sub/b.txt to land.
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
    // Only regular files are listed, so folder entries, even where they are made, never show in
    // the comparison.
    for (const auto& item : fs::recursive_directory_iterator(dir / "out"))
      if (item.is_regular_file()) files.push_back(fs::relative(item.path(), dir / "out").string());
    // The order in which the folder is walked is unspecified; sorting makes the comparison with
    // the expected list exact.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
    // Standard output is empty for -q and for no other case.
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
    // 86400 seconds puts the file one day ahead, so under -o newer the file on disk is the newer
    // one and is kept.
    time_t tomorrow = ::time(nullptr) + 86400;  // newer than the entry
    timespec times[2] = {{tomorrow, 0}, {tomorrow, 0}};
    ::utimensat(AT_FDCWD, (dir / "out/a.txt").c_str(), times, 0);
    ::chmod((dir / "out/a.txt").c_str(), 0444);
    // -f a.txt narrows the run to one entry, hence "0 of 1". With standard input from /dev/null,
    // -o prompt has no terminal to ask on and keeps the file. With the other modes, the read-only
    // bit does not stop the replacement; only --no-replace-readonly makes it the reason for the
    // skip.
    ToolRun run = ZipExtract(c.options + " -f a.txt t.zip out < /dev/null", dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.report);
    EXPECT_EQ(run.out, "0 of 1 entries extracted\n");
    EXPECT_EQ(ReadFile(dir / "out/a.txt"), "old");
  }
}

TEST(ZipExtractExtract, EncryptedAndDamagedEntriesAreReported) {
  ScratchDir dir;
  // p.txt is added second, so its central directory record is the last one, the one the rindex
  // below finds. Byte 16 of that record is the first byte of its CRC-32: 4 bytes of signature,
  // then six 2-byte fields.
  RunOrFail("printf secret > s.txt && printf plain > p.txt && zip -q -P pw e.zip s.txt && zip -q e.zip p.txt",
            dir.Path());
  // The stored CRC-32 of p.txt made wrong in the central directory.
  RunPythonOrFail(
      "data = bytearray(open('e.zip', 'rb').read())\n"
      "at = data.rindex(b'PK\\x01\\x02')\n"
      "data[at + 16] ^= 0xFF\n"
      "open('e.zip', 'wb').write(data)\n",
      dir.Path());
  // A wrong password gets the encrypted entry reported as skipped, while the bad CRC gets its
  // entry reported as failed. Either one is enough for exit status 1.
  ToolRun run = ZipExtract("-p wrong e.zip out", dir);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("zip-extract: skipped s.txt: encrypted, and no password or a wrong one was given\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("zip-extract: failed p.txt: the data do not check out (CRC-32 computed "), std::string::npos)
      << run.err;
  // Neither entry leaves a file behind, not even the one whose data were decoded before the CRC
  // check failed.
  EXPECT_FALSE(fs::exists(dir / "out/s.txt"));
  EXPECT_FALSE(fs::exists(dir / "out/p.txt"));
}

TEST(ZipExtractExtract, ARunThatEndsWithAnErrorExitsWithTwo) {
  ScratchDir dir;
  MakeArchive(dir);
  // Cut inside the data of the entries: the end record goes, so the
  // archive reads as the first part of a set whose rest is missing.
  RunOrFail("head -c 60 t.zip > cut.zip", dir.Path());
  // This is a read error, not a per-entry failure, so the status is 2 and no count line is
  // printed.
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
    // Unlike the skip test above, a.txt stays writable here, so only the answer decides: y
    // replaces the file and exits 0, while n keeps it and counts as a skip, which exits 1.
    ToolRun run = ZipExtractOnTerminal("-o prompt -f a.txt t.zip out", std::string(answer) + "\n", dir);
    EXPECT_NE(run.out.find("File Exists Alert: Replace existing file a.txt? [y/n]"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(dir / "out/a.txt"), answer == std::string("y") ? "aaa" : "old");
    EXPECT_EQ(run.exitCode, answer == std::string("y") ? 0 : 1);
  }
}

TEST(ZipExtractExtract, AProgressBarOnATerminal) {
  ScratchDir dir;
  // The file is 3,000,000 random bytes stored without compression (-0), so the entry is large and
  // its data are copied as they are.
  RunOrFail("head -c 3000000 /dev/urandom > big.bin && zip -q -0 t.zip big.bin", dir.Path());
  ToolRun run = ZipExtractOnTerminal("t.zip out", "", dir);
  EXPECT_EQ(run.exitCode, 0);
  // At 100% the bar is thirty # signs, followed by the entry's name.
  EXPECT_NE(run.out.find("[##############################] 100% big.bin"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 of 1 entries extracted"), std::string::npos);
}

TEST(ZipExtractInflater, VersionAndHelpNameTheInflaterInUse) {
  ScratchDir dir;
  // The inflater named by a run without --inflater is taken to be ISA-L when this build has it and
  // zlib otherwise.
  const std::string fast = ToolHasIsaL(dir) ? "ISA-L" : "zlib";
  struct Case {
    std::string options;
    std::string inflater;  // the name it gives, before the version
  };
  const Case cases[] = {{"", fast}, {"--inflater zlib ", "zlib"}, {"--inflater isa-l ", "ISA-L"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // The explicit isa-l case applies only to a build that has ISA-L.
    if (c.inflater == "ISA-L" && fast != "ISA-L") continue;
    ToolRun version = ZipExtract(c.options + "--version", dir);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("zip-extract, engine 310 build 1, inflater " + c.inflater +
                                                         " [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    ToolRun help = ZipExtract(c.options + "--help", dir);
    EXPECT_EQ(help.exitCode, 0);
    // "inflater " is 9 characters long, so named holds the inflater's name, its version and the
    // trailing newline, and help must end with exactly that.
    std::string named = version.out.substr(version.out.find("inflater ") + 9);
    EXPECT_TRUE(help.out.ends_with("\nInflater in use: " + named)) << help.out;
  }
  // deflate64 is no inflater; the message lists only the names this build accepts.
  ToolRun wrong = ZipExtract("--inflater deflate64 a.zip", dir);
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_TRUE(wrong.err.starts_with(fast == "ISA-L" ? "zip-extract: --inflater takes isa-l or zlib in this build\n"
                                                    : "zip-extract: --inflater takes zlib in this build\n"))
      << wrong.err;
}

// A damaged stream that ISA-L decodes without error (an incomplete code
// set): with zlib the run ends at it, exit status 2; with ISA-L the entry
// stands or falls by its CRC and the run goes on, exit status 1.
TEST(ZipExtractInflater, ADamagedStreamOnlyZlibRefusesEndsOnlyItsRun) {
  // kIncompleteCodeSet stands in place of damaged.txt's deflate data.
  ScratchDir dir;
  if (!ToolHasIsaL(dir)) GTEST_SKIP() << "this zip-extract has no ISA-L (libisal-dev)";
  WriteFile(dir / "i.zip", BuildArchive({
                               {.name = "first.txt", .content = "fine", .method = 8},
                               {.name = "damaged.txt", .content = "abcd", .method = 8, .data = kIncompleteCodeSet},
                               {.name = "last.txt", .content = "reached", .method = 8},
                           }));
  // With one thread the entries are taken in archive order, so last.txt cannot have been written
  // before zlib ends the run at damaged.txt.
  ToolRun zlib = ZipExtract("--threads 1 --inflater zlib i.zip zlib", dir);
  EXPECT_EQ(zlib.exitCode, 2) << zlib.err;
  EXPECT_EQ(ReadFile(dir / "zlib/first.txt"), "fine");
  EXPECT_FALSE(fs::exists(dir / "zlib/damaged.txt"));
  EXPECT_FALSE(fs::exists(dir / "zlib/last.txt"));

  // ISA-L decodes the same bytes without error. The CRC then fails the entry alone, and last.txt
  // is still reached.
  ToolRun isal = ZipExtract("--threads 1 --inflater isa-l i.zip isal", dir);
  EXPECT_EQ(isal.exitCode, 1) << isal.err;
  EXPECT_NE(isal.err.find("damaged.txt"), std::string::npos) << isal.err;  // reported as failed
  EXPECT_FALSE(fs::exists(dir / "isal/damaged.txt"));
  EXPECT_EQ(ReadFile(dir / "isal/first.txt"), "fine");
  EXPECT_EQ(ReadFile(dir / "isal/last.txt"), "reached");
}

}  // namespace
}  // namespace zip_extract_test
