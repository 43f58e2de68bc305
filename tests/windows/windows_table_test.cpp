// The engine on Windows: the cases where its file system differs from
// Linux's. Each row extracts a small archive made here with the updater's
// settings and checks what Windows then holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/durable_files.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "platform/stream.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"
#include "zip/zip_extractor.h"
// Last: its macros would rename the names above.
#include <windows.h>

namespace {

using testing_support::ArchiveEntry;
using testing_support::BuildArchive;
using testing_support::ScratchDir;

const std::string kGbkFolder = "\xCA\xFD\xBE\xDD";  // 数据
const std::string kGbkFile = "\xB1\xED.txt";         // 表.txt
const std::string kRunningName = "Corvane.exe";

// The content of a file by its internal name, through the platform layer.
std::string Content(const std::string& name) {
  platform::TFileStream file(name, platform::fmOpenRead | platform::fmShareDenyNone);
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

// A program started from path that runs until it is ended; ended when the
// object goes, whatever the test did.
class RunningProgram {
 public:
  explicit RunningProgram(const std::wstring& path) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + path + L"\"";
    started_ = ::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startup, &process_) != 0;
    if (started_) ::WaitForInputIdle(process_.hProcess, 5000);
  }
  ~RunningProgram() {
    if (!started_) return;
    ::TerminateProcess(process_.hProcess, 1);
    ::WaitForSingleObject(process_.hProcess, 10000);
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }
  bool Running() const { return started_ && ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

std::wstring Wide(const std::string& internal) { return testing_support::OsPath(platform::ToOsPath(internal)).wstring(); }

struct Box {
  ScratchDir scratch;
  std::string destDir;  // internal form, with its drive letter
  std::unique_ptr<RunningProgram> program;
};

struct WindowsCase {
  const char* what;
  std::vector<ArchiveEntry> entries;
  // The destination, relative to the scratch folder, and what stands there.
  std::string destination;
  std::function<void(Box&)> before;
  // The file the archive's last entry becomes, relative to the destination.
  std::string expectedFile;
  std::function<void(Box&)> after;
};

TEST(WindowsTable, TheFileSystemAsWindowsHasIt) {
  const std::string longFolder = std::string(120, 'a') + "\\" + std::string(120, 'b');
  const std::vector<WindowsCase> cases = {
      {"a read-only file is replaced, and the new file has the entry's attributes",
       {{.name = "ro.txt", .content = "new", .external = 0x20}},
       "out",
       [](Box& box) {
         platform::CreateDir(box.destDir);
         platform::TFileStream(box.destDir + "\\ro.txt", platform::fmCreate).WriteBuffer("old", 3);
         ASSERT_TRUE(platform::FileSetAttr(box.destDir + "\\ro.txt", platform::faReadOnly | platform::faArchive));
         ASSERT_EQ(platform::FileGetAttr(box.destDir + "\\ro.txt") & platform::faReadOnly, platform::faReadOnly);
       },
       "ro.txt",
       [](Box& box) { EXPECT_EQ(platform::FileGetAttr(box.destDir + "\\ro.txt") & platform::faReadOnly, 0); }},
      {"an entry's read-only attribute and Unix bits without a write bit make a read-only file",
       {{.name = "dos.txt", .content = "d", .external = 0x21},
        {.name = "unix.txt", .content = "u", .madeBy = 0x031E, .external = (0100444u << 16)}},
       "out",
       nullptr,
       "unix.txt",
       [](Box& box) {
         EXPECT_EQ(platform::FileGetAttr(box.destDir + "\\dos.txt") & platform::faReadOnly, platform::faReadOnly);
         EXPECT_EQ(platform::FileGetAttr(box.destDir + "\\unix.txt") & platform::faReadOnly, platform::faReadOnly);
       }},
      {"a GBK name reaches Windows as its UTF-16 characters and comes back as it was",
       {{.name = kGbkFolder + "/" + kGbkFile, .content = "gbk"}},
       "out",
       nullptr,
       kGbkFolder + "\\" + kGbkFile,
       [](Box& box) {
         EXPECT_NE(::GetFileAttributesW((Wide(box.destDir) + L"\\\u6570\u636E\\\u8868.txt").c_str()),
                   INVALID_FILE_ATTRIBUTES);
         EXPECT_EQ(platform::NamesIn(box.destDir + "\\" + kGbkFolder), std::vector<std::string>{kGbkFile});
       }},
      {"a path beyond MAX_PATH",
       {{.name = std::string(120, 'a') + "/" + std::string(120, 'b') + "/long.txt", .content = "long"}},
       "out",
       nullptr,
       longFolder + "\\long.txt",
       [&](Box& box) { EXPECT_GT((box.destDir + "\\" + longFolder + "\\long.txt").size(), size_t{MAX_PATH}); }},
      {"a destination given with its drive letter keeps an entry's drive inside it",
       {{.name = "D:/x/d.txt", .content = "drive"}},
       "out",
       [](Box& box) { ASSERT_TRUE(platform::HasDriveLetter(box.destDir)); },
       "x\\d.txt",
       nullptr},
      {"a running program is replaced and keeps running",
       {{.name = kRunningName, .content = "the new program"}},
       "out",
       [](Box& box) {
         platform::CreateDir(box.destDir);
         std::filesystem::copy_file(testing_support::OsPath(SLEEPER_BINARY),
                                    Wide(box.destDir + "\\" + kRunningName));
         box.program = std::make_unique<RunningProgram>(Wide(box.destDir + "\\" + kRunningName));
         ASSERT_TRUE(box.program->Running());
         EXPECT_TRUE(platform::isProcessRunning(kRunningName));
       },
       kRunningName,
       [](Box& box) { EXPECT_TRUE(box.program->Running()); }},
  };
  for (const WindowsCase& c : cases) {
    SCOPED_TRACE(c.what);
    Box box;
    box.destDir = platform::ExpandFileName(box.scratch.Internal() + "\\" + c.destination);
    if (c.before) c.before(box);
    if (::testing::Test::HasFatalFailure()) continue;
    testing_support::WriteFile(box.scratch / "a.zip", BuildArchive(c.entries));
    zip::TZipExtractor zip;
    zip.RecreateDirs = true;
    zip.OverwriteMode = zip::Always;
    zip.DoAll = true;
    zip.ReplaceReadOnly = true;
    zip.DoProcessMessages = false;
    zip.SetZipName(box.scratch.Internal() + "\\a.zip");
    zip.SetDestDir(box.destDir);
    EXPECT_EQ(zip.UnZip(), static_cast<int32_t>(c.entries.size()));
    EXPECT_EQ(Content(box.destDir + "\\" + c.expectedFile), c.entries.back().content);
    if (c.after) c.after(box);
  }
}

// Sharing is the system's: a file held for reading with others denied
// writing cannot be opened for writing until it is closed.
TEST(WindowsTable, SharingModesAreEnforced) {
  ScratchDir dir;
  testing_support::WriteFile(dir / "a.zip", "archive");
  const std::string name = dir.Internal() + "\\a.zip";
  {
    platform::TFileStream reader(name, platform::fmOpenRead | platform::fmShareDenyWrite);
    EXPECT_THROW(platform::TFileStream(name, platform::fmOpenReadWrite | platform::fmShareDenyNone),
                 platform::EFOpenError);
    EXPECT_NO_THROW(platform::TFileStream(name, platform::fmOpenRead | platform::fmShareDenyNone));
  }
  EXPECT_NO_THROW(platform::TFileStream(name, platform::fmOpenReadWrite | platform::fmShareDenyNone));
}

// A folder has no flush of its own; a second name is a hard link where the
// volume has them and a copy elsewhere.
TEST(WindowsTable, FoldersNeedNoFlushAndSecondNamesKeepTheContent) {
  ScratchDir dir;
  EXPECT_TRUE(platform::SyncToDisk(dir.Internal()));
  testing_support::WriteFile(dir / "a.txt", "kept");
  ASSERT_TRUE(platform::KeepSecondName(dir.Internal() + "\\a.txt", dir.Internal() + "\\b.txt"));
  EXPECT_EQ(testing_support::ReadFile(dir / "b.txt"), "kept");
  EXPECT_TRUE(platform::SyncToDisk(dir.Internal() + "\\b.txt"));
}

}  // namespace
