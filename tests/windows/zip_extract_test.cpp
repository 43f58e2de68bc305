// zip-extract.exe as a Windows user runs it: words in UTF-16 (names GBK
// cannot hold among them), UTF-8 output, and the exit statuses of Linux.
// The program is started directly (no shell), its output sent to files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"
// Last: its macros would rename the names above.
#include <windows.h>

namespace {

using testing_support::ArchiveEntry;
using testing_support::BuildArchive;
using testing_support::OsPath;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

struct ToolRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out, err;
};

// A new file the child process writes its output to. Each run has files
// of its own: a process the child started (Wine's helpers, for one) may
// still hold the last run's.
HANDLE OutputFile(const std::wstring& path) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherited, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// zip-extract.exe with words (UTF-8), in dir, without a console to ask on.
ToolRun ZipExtract(const std::vector<std::string>& words, const ScratchDir& dir) {
  std::wstring program = OsPath(platform::ToOsPath(platform::ExpandFileName(platform::FromOsPath(ZIP_EXTRACT_BINARY))))
                             .wstring();
  std::wstring commandLine = L"\"" + program + L"\"";
  for (const std::string& word : words) commandLine += L" \"" + OsPath(word).wstring() + L"\"";
  static int runs = 0;
  const std::string outName = dir / ("out-" + std::to_string(++runs) + ".txt");
  const std::string errName = dir / ("err-" + std::to_string(runs) + ".txt");
  HANDLE out = OutputFile(OsPath(outName).wstring());
  HANDLE err = OutputFile(OsPath(errName).wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  std::wstring directory = OsPath(dir.Path()).wstring();
  ToolRun run;
  if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       directory.c_str(), &startup, &process)) {
    // Bounded by the test's own time-out, which ends the whole program.
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(out);
  ::CloseHandle(err);
  run.out = ReadFile(outName);
  run.err = ReadFile(errName);
  return run;
}

const std::string kGbkPath = "\xCA\xFD\xBE\xDD/\xB1\xED.txt";  // 数据/表.txt in GBK
const std::string kUtf8Path = "\xE6\x95\xB0\xE6\x8D\xAE/\xE8\xA1\xA8.txt";
const std::string kUtf8Folder = "\xE7\x9B\xAE\xE6\xA0\x87";  // 目标

// Where a case extracts to: nowhere (a listing), a new folder with a
// Chinese name, or the scratch folder, which holds keep.txt.
enum class Destination { kNone, kNewFolder, kScratch };

struct ToolCase {
  const char* what;
  std::vector<ArchiveEntry> entries;
  std::vector<std::string> words;  // before the archive and the destination
  Destination destination;
  DWORD exitCode;
  std::string outHas, errHas;
};

TEST(ZipExtractOnWindows, WordsOutputAndExitStatuses) {
  const std::vector<ToolCase> cases = {
      {"a GBK name into a folder whose name is given in UTF-16", {{.name = kGbkPath, .content = "gbk"}}, {}, Destination::kNewFolder,
       0, "1 of 1 entries extracted", ""},
      {"the listing writes names as UTF-8, lines ending as Windows ends them",
       {{.name = kGbkPath, .content = "gbk"}}, {"-l"}, Destination::kNone, 0, "\t" + kUtf8Path + "\r\n", ""},
      {"a damaged entry fails, the others are extracted",
       {{.name = "bad.txt", .content = "bb", .crc = 0x11111111}, {.name = "good.txt", .content = "g"}},
       {"--threads", "2"}, Destination::kNewFolder, 1, "1 of 2 entries extracted", "zip-extract: failed bad.txt"},
      {"a name holding \":\" fails its entry (Windows would take the rest for a stream), the others are extracted",
       {{.name = "logs/run-10:15:30.txt", .content = "x"}, {.name = "good.txt", .content = "g"}}, {}, Destination::kNewFolder,
       1, "1 of 2 entries extracted", "a Windows file name cannot hold \":\""},
      {"an existing file kept by -o never", {{.name = "keep.txt", .content = "new"}}, {"-o", "never"}, Destination::kScratch, 1,
       "0 of 1 entries extracted", "zip-extract: skipped"},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFile(dir / "a.zip", BuildArchive(c.entries));
    WriteFile(dir / "keep.txt", "old");
    std::vector<std::string> words = c.words;
    words.push_back(dir / "a.zip");
    if (c.destination == Destination::kNewFolder) words.push_back(dir / kUtf8Folder);
    if (c.destination == Destination::kScratch) words.push_back(dir.Path());
    ToolRun run = ZipExtract(words, dir);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_NE(run.out.find(c.outHas), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
  }
}

// The name on disk and in the listing is the stored one: GBK names through
// code page 936, and UTF-8 names that GBK cannot hold (carried inside the
// program as four-byte codes) as their characters.
TEST(ZipExtractOnWindows, TheExtractedNameIsTheStoredOne) {
  const std::string naiveKorean = "na\xC3\xAFve/\xED\x95\x9C \xF0\x9F\x98\x80.txt";  // naïve/한 😀.txt
  struct NameCase {
    const char* what;
    ArchiveEntry entry;
    std::string onDisk;
  };
  const std::vector<NameCase> cases = {
      {"a GBK name", {.name = kGbkPath, .content = "gbk"}, kUtf8Path},
      {"a UTF-8 name GBK cannot hold, with a character beyond the plane",
       {.name = naiveKorean, .content = "utf8", .flags = 0x0800}, naiveKorean},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFile(dir / "a.zip", BuildArchive({c.entry}));
    ToolRun run = ZipExtract({dir / "a.zip", dir / kUtf8Folder}, dir);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(ReadFile(dir / (kUtf8Folder + "/" + c.onDisk)), c.entry.content);
    ToolRun listing = ZipExtract({"-l", dir / "a.zip"}, dir);
    EXPECT_NE(listing.out.find("\t" + c.onDisk + "\r\n"), std::string::npos) << listing.out;
  }
}

TEST(ZipExtractOnWindows, AMissingArchiveOrAWrongWordEndsWithTwo) {
  ScratchDir dir;
  EXPECT_EQ(ZipExtract({dir / "none.zip"}, dir).exitCode, 2u);
  ToolRun wrong = ZipExtract({"--no-such-option", dir / "none.zip"}, dir);
  EXPECT_EQ(wrong.exitCode, 2u);
  EXPECT_NE(wrong.err.find("unknown option --no-such-option"), std::string::npos) << wrong.err;
}

}  // namespace
