// zip-extract --threads N, and --inflater: the same tree, reports and exit
// status as one thread with zlib, on archives of every producer we have.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/support/fixtures.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/zip_extract/tool_run.h"

namespace zip_extract_test {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Every file and directory under root: its type, permission bits and, for
// a file, the digest of its bytes.
std::map<std::string, std::string> TreeOf(const std::string& root) {
  // The key is the path relative to root. A std::map keeps the keys sorted, so two trees compare
  // equal regardless of the order in which they were walked.
  std::map<std::string, std::string> tree;
  // A run that made no out folder yields an empty map, so two such runs compare as equal.
  if (!fs::exists(root)) return tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    // lstat reports a link itself rather than what it points to.
    struct stat info {};
    ::lstat(item.path().c_str(), &info);
    // st_mode is compared in full, so a difference in type or in permission bits, such as t3.txt's
    // 0600, makes the trees differ.
    std::string what = std::to_string(info.st_mode);
    if (S_ISREG(info.st_mode)) what += " " + Sha256Hex(ReadFile(item.path()));
    tree[fs::relative(item.path(), root).string()] = what;
  }
  return tree;
}

// The archives: the shared fixtures, and a tree of ours packed by Info-ZIP
// zip, 7-Zip and Python (the last with names that meet: a name stored
// twice, and a file where a later entry wants a directory; one whose
// damaged data end the run at its second entry).
std::vector<std::string> Archives(const ScratchDir& dir) {
  // The tree holds r1 to r40 with i times 3000 random bytes each (r40 is 120000 bytes) and t1 to
  // t40 holding seq 1 to i times 500, so entry sizes are spread. The same tree is packed by
  // Info-ZIP zip and by 7-Zip.
  RunOrFail("mkdir -p in/d1/d2 in/e && for i in $(seq 1 40); do head -c $((i * 3000)) /dev/urandom > in/d1/r$i; "
            "seq 1 $((i * 500)) > in/e/t$i.txt; done && printf x > in/d1/d2/x && chmod 0600 in/e/t3.txt && "
            "cd in && zip -q -r ../zip.zip . && 7zz a -bso0 -bsp0 ../7zz.zip . && cd .. && chmod 0755 in",
            dir.Path());
  // same.txt is written at i = 0, 3, 6 and 9, four times, the last holding "version 9". p is
  // written as a file before p/q. In broken.zip, f1's data start at its header offset plus the
  // 30-byte local header plus its name, and their first 8 bytes become 0xFF.
  RunPythonOrFail(
      "import zipfile, warnings\n"
      "warnings.simplefilter('ignore')\n"
      "with zipfile.ZipFile('python.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for i in range(12):\n"
      "        z.writestr('big%d.bin' % i, bytes(range(256)) * (400 * (i + 1)))\n"
      "        if i % 3 == 0: z.writestr('same.txt', 'version %d' % i)\n"
      "    z.writestr('p', 'a file')\n"
      "    z.writestr('p/q', 'behind a file')\n"
      "    z.writestr('sub/', '')\n"
      "    z.writestr('sub/s.txt', 'in sub')\n"
      "# damaged deflate data in the second entry end the run there\n"
      "with zipfile.ZipFile('broken.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for i in range(10):\n"
      "        z.writestr('f%d' % i, bytes(range(256)) * (300 * (10 - i)))\n"
      "data = bytearray(open('broken.zip', 'rb').read())\n"
      "with zipfile.ZipFile('broken.zip') as z:\n"
      "    info = z.getinfo('f1')\n"
      "start = info.header_offset + 30 + len(info.filename)\n"
      "data[start:start + 8] = b'\\xff' * 8\n"
      "open('broken.zip', 'wb').write(data)\n",
      dir.Path());
  // Only the fixtures are sorted; the four archives made here stay first and in this order.
  std::vector<std::string> archives = {dir / "zip.zip", dir / "7zz.zip", dir / "python.zip", dir / "broken.zip"};
  // Both .zip and .ZIP files are collected from the fixtures.
  if (auto fixtures = FixturesDir())
    for (const auto& item : fs::recursive_directory_iterator(*fixtures))
      if (item.path().extension() == ".zip" || item.path().extension() == ".ZIP") archives.push_back(item.path());
  std::sort(archives.begin() + 4, archives.end());
  return archives;
}

TEST(ZipExtractThreads, FourThreadsGiveWhatOneGives) {
  ScratchDir dir;
  for (const std::string& archive : Archives(dir)) {
    SCOPED_TRACE(archive);
    ScratchDir one, four;
    // Each run has its own scratch folder. Standard input from /dev/null gives any overwrite
    // question no answer, the same for both runs.
    ToolRun single = ZipExtract("--threads 1 " + ShellQuote(archive) + " out < /dev/null", one);
    ToolRun parallel = ZipExtract("--threads 4 " + ShellQuote(archive) + " out < /dev/null", four);
    EXPECT_EQ(parallel.exitCode, single.exitCode);
    EXPECT_EQ(parallel.out, single.out);
    EXPECT_EQ(parallel.err, single.err);
    // Beyond matching the status and the reports, the tree must match: file contents, types and
    // permission bits.
    EXPECT_EQ(TreeOf(four / "out"), TreeOf(one / "out"));
  }
}

// ISA-L against zlib, with one thread and with four.
TEST(ZipExtractInflaters, IsaLGivesWhatZlibGives) {
  ScratchDir dir;
  if (!ToolHasIsaL(dir)) GTEST_SKIP() << "this zip-extract has no ISA-L (libisal-dev)";
  for (const std::string& archive : Archives(dir)) {
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(archive + ", threads " + threads);
      ScratchDir zlib, isal;
      // Both inflaters get the same thread count, archive and destination, so the only difference
      // between the runs is the inflater.
      std::string operands = std::string(" --threads ") + threads + " " + ShellQuote(archive) + " out < /dev/null";
      ToolRun reference = ZipExtract("--inflater zlib" + operands, zlib);
      ToolRun run = ZipExtract("--inflater isa-l" + operands, isal);
      EXPECT_EQ(run.exitCode, reference.exitCode);
      EXPECT_EQ(run.out, reference.out);
      EXPECT_EQ(run.err, reference.err);
      EXPECT_EQ(TreeOf(isal / "out"), TreeOf(zlib / "out"));
    }
  }
}

TEST(ZipExtractThreads, TheLaterOfTwoEntriesWithOneNameWins) {
  ScratchDir dir;
  Archives(dir);
  for (const char* threads : {"2", "4", "8"}) {
    SCOPED_TRACE(threads);
    ScratchDir run;
    // The archive is extracted fresh into an empty folder for each thread count.
    ToolRun result = ZipExtract(std::string("--threads ") + threads + " " + ShellQuote(dir / "python.zip") + " out", run);
    // Of the four entries named same.txt, the one stored last wins.
    EXPECT_EQ(ReadFile(run / "out/same.txt"), "version 9");
    // p/q cannot be made behind the file p, whichever thread meets it.
    EXPECT_EQ(ReadFile(run / "out/p"), "a file");
    // The skipped p/q alone makes the status 1.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("zip-extract: skipped out/p/q: "), std::string::npos) << result.err;
  }
}

TEST(ZipExtractThreads, OverwriteQuestionsAreAskedOneAtATime) {
  for (const char* answer : {"y", "n"}) {
    SCOPED_TRACE(answer);
    ScratchDir dir;
    // Each of the six files exists in out with "old" before the run, so each entry raises a
    // question.
    RunOrFail("mkdir in out && for i in 1 2 3 4 5 6; do head -c 200000 /dev/urandom > in/f$i; echo old > out/f$i; "
              "done && cd in && zip -q ../t.zip f*",
              dir.Path());
    std::string answers;
    // Six answers, one for each question, all the same.
    for (int i = 0; i < 6; ++i) answers += std::string(answer) + "\n";
    // Four threads, yet each question must appear whole in the output and get its own answer.
    ToolRun run = ZipExtractOnTerminal("--threads 4 -o prompt t.zip out", answers, dir);
    for (int i = 1; i <= 6; ++i) {
      std::string name = "f" + std::to_string(i);
      EXPECT_NE(run.out.find("File Exists Alert: Replace existing file " + name + "? [y/n]"), std::string::npos)
          << run.out;
      if (answer == std::string("y"))
        EXPECT_EQ(ReadFile(dir / ("out/" + name)), ReadFile(dir / ("in/" + name)));
      else
        EXPECT_EQ(ReadFile(dir / ("out/" + name)), "old\n");
    }
    // Any kept file counts as skipped, so all n answers give 1 and all y answers give 0.
    EXPECT_EQ(run.exitCode, answer == std::string("y") ? 0 : 1) << run.out;
  }
}

TEST(ZipExtractThreads, AThreadCountOutsideOneToEightIsAUsageError) {
  ScratchDir dir;
  // 0 and 9 lie outside 1 to 8; x, 2x and -1 are not accepted as counts at all.
  for (const char* count : {"0", "9", "x", "2x", "-1"}) {
    ToolRun run = ZipExtract(std::string("--threads ") + count + " a.zip", dir);
    EXPECT_EQ(run.exitCode, 2) << count;
    EXPECT_NE(run.err.find("--threads takes a number from 1 to 8"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace zip_extract_test
