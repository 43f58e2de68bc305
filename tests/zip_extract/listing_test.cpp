// zip-extract -l: the listing on standard output, errors on standard error,
// and the exit status.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/fixtures.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/zip_extract/tool_run.h"

using namespace testing_support;
using namespace zip_extract_test;

namespace {

TEST(ZipExtractList, OneLinePerEntryInDirectoryOrder) {
  ScratchDir dir;
  // Python writes three entries in this order, each with a fixed timestamp: a folder, a deflated
  // file, and a stored one-byte file. The non-ASCII names are stored as UTF-8.
  RunPythonOrFail(
      "import zipfile\n"
      "with zipfile.ZipFile('l.zip', 'w') as z:\n"
      "    z.writestr(zipfile.ZipInfo('数据/', (2019, 10, 21, 2, 19, 0)), '')\n"
      "    z.writestr(zipfile.ZipInfo('数据/说明.txt', (2024, 2, 29, 23, 59, 58)), 'hello\\n' * 100,\n"
      "               zipfile.ZIP_DEFLATED)\n"
      "    z.writestr(zipfile.ZipInfo('plain', (1980, 1, 1, 0, 0, 0)), 'x')\n",
      dir.Path());
  // The compressed size depends on the zlib that Python uses, so it is read back rather than
  // written into the test.
  std::string compressed = RunPythonOrFail(
      "import zipfile\nprint(zipfile.ZipFile('l.zip').getinfo('数据/说明.txt').compress_size, end='')", dir.Path());
  ToolRun run = ZipExtract("-l " + ShellQuote(dir / "l.zip"), dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The columns are size, method, compressed size, time, CRC-32 in hex, the encryption mark, and
  // the name. For example, 'hello\n' times 100 is 600 bytes, with method 8. The folder entry shows
  // all zeros.
  EXPECT_EQ(run.out,
            "0\t0\t0\t2019-10-21 02:19:00\t00000000\t-\t数据/\n"
            "600\t8\t" + compressed + "\t2024-02-29 23:59:58\t964cd2dd\t-\t数据/说明.txt\n"
            "1\t0\t1\t1980-01-01 00:00:00\t8cdc1683\t-\tplain\n");
  EXPECT_EQ(run.err, "");
}

TEST(ZipExtractList, VerboseAddsTheComments) {
  ScratchDir dir;
  RunPythonOrFail(
      "import zipfile\n"
      "with zipfile.ZipFile('c.zip', 'w') as z:\n"
      "    z.comment = 'release 2\\nof 数据'.encode('gbk')\n"
      "    z.writestr('d/a.txt', 'a')\n"
      "    info = zipfile.ZipInfo('d/b.txt')\n"
      "    info.comment = b'note\\x1b[2J'\n"
      "    z.writestr(info, 'b')\n",
      dir.Path());
  // The archive comment is stored in GBK. The listing shows it as UTF-8, with the newline escaped
  // as \x0a.
  ToolRun run = ZipExtract("-l -v c.zip", dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("archive comment: release 2\\x0aof 数据\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\t-\td/a.txt\t\n"), std::string::npos) << run.out;
  // An entry's comment follows its name after a tab. The ESC byte is written as the text \x1b
  // rather than passed through; a.txt, which has no comment, ends with an empty column.
  EXPECT_NE(run.out.find("\t-\td/b.txt\tnote\\x1b[2J\n"), std::string::npos) << run.out;
  // Without -v neither comment shows.
  EXPECT_EQ(ZipExtract("-l c.zip", dir).out.find("note"), std::string::npos);
}

TEST(ZipExtractList, MessagesShowPathsWithSlashes) {
  ScratchDir dir;
  // The message is the same whether listing or extracting with one thread or two.
  for (const char* command : {"-l /nonexistent/x.zip", "--threads 1 /nonexistent/x.zip out",
                              "--threads 2 /nonexistent/x.zip out"}) {
    ToolRun run = ZipExtract(command, dir);
    EXPECT_EQ(run.exitCode, 2) << command;
    // rfind(..., 0) == 0 checks only the start of the message; the text after the path is left
    // free.
    EXPECT_EQ(run.err.rfind("zip-extract: Cannot open file \"/nonexistent/x.zip\". ", 0), 0u) << run.err;
  }
}

TEST(ZipExtractList, EncryptedEntriesAreMarked) {
  ScratchDir dir;
  RunOrFail("printf secret > s.txt && zip -q -P pw e.zip s.txt", dir.Path());
  ToolRun run = ZipExtract("-l e.zip", dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // An encrypted entry has E in the column where other entries have -.
  EXPECT_NE(run.out.find("\tE\ts.txt\n"), std::string::npos) << run.out;
}

TEST(ZipExtractList, UnreadableArchivesExitWithTwo) {
  ScratchDir dir;
  WriteFile(dir / "junk.zip", "no archive here, and no end record");
  struct Case {
    std::string archive;
    std::string message;
  };
  // With no end record, a file reads as an incomplete archive; a missing file cannot be opened.
  // Either way the status is 2 and nothing goes to standard output.
  for (const Case& c : {Case{dir / "junk.zip", "zip-extract: Incomplete Zip File\n"},
                        Case{dir / "absent.zip", "zip-extract: Cannot open file \""}}) {
    ToolRun run = ZipExtract("-l " + ShellQuote(c.archive), dir);
    EXPECT_EQ(run.exitCode, 2) << c.archive;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
  }
}

TEST(ZipExtractList, WrongCommandLinesExitWithTwo) {
  ScratchDir dir;
  // The cases are: no operand, -l with no archive, an unknown option, two archives for a listing,
  // an unknown overwrite mode, three operands, and an empty destination.
  for (const char* arguments : {"", "-l", "-x a.zip", "-l a.zip b.zip", "-o sometimes a.zip", "a.zip b c", "a.zip ''"}) {
    ToolRun run = ZipExtract(arguments, dir);
    EXPECT_EQ(run.exitCode, 2) << arguments;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: zip-extract"), std::string::npos);
  }
}

TEST(ZipExtractList, FixtureSplitArchiveListsFromItsLastPart) {
  REQUIRE_FIXTURES(fixtures);
  ScratchDir dir;
  ToolRun run = ZipExtract("-l " + ShellQuote(fixtures + "/split/split_zip_created_by_zip.zip"), dir);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // One line per entry, so the listing holds 272 entries.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 272);
}

}  // namespace
