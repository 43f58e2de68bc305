/*
 * Implements the update client's test doubles and fixtures. The scripted services record each call
 * in public fields and answer from optional scripted values, and where a value is unset they fall
 * back to the real desktop or process list. CurrentDirectory and InstallationDir tie the current
 * directory to an object's lifetime. ZipFiles builds archives with the zip tool from a staging
 * folder. Watchdog runs a thread that ends the process if the object outlives its time.
 */
#include "tests/app/app_support.h"

#include <unistd.h>

#include <QtGlobal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "app/update/host_library.h"
#include "platform/desktop/programs.h"
#include "platform/desktop/windows.h"
#include "platform/encoding.h"
#include "platform/processes.h"
#include "tests/support/run_command.h"

namespace app_testing {

std::string Gbk(const std::string& utf8) { return platform::Utf8ToGbk(utf8); }
std::string Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

// The box is recorded before answer runs, so answer sees the stored copy; ownedByApplication is
// true only when no owner widget is passed.
int ScriptedMessages::Show(const std::string& text, const std::string& caption, uint32_t flags, QWidget* owner) {
  shown.push_back({text, caption, flags, owner == nullptr});
  return answer ? answer(shown.back()) : 1;  // IDOK
}

bool RecordingMainProgram::WindowOpen(const std::string& title) {
  lookedFor.push_back(title);
  return windowOpen ? *windowOpen : platform::TopLevelWindowExists(title);
}

void RecordingMainProgram::Start(const std::string& path) {
  started.push_back(path);
  // Start always records the path, but launches it only when reallyStart is set.
  if (reallyStart) platform::StartDetached(path);
}

bool RecordingMainProgram::Running(const std::string& executable) {
  return running ? *running : platform::isProcessRunning(executable);
}

void RecordingMainProgram::Terminate(const std::string& executable) {
  terminated.push_back(executable);
  // With running unset, real processes of that executable name are killed.
  if (!running) {
    platform::killProcess(executable);
    return;
  }
  // The scripted program ends, and its window with it.
  running = false;
  // Only a scripted window answer is closed: an unset windowOpen stays with the desktop lookup.
  if (windowOpen) windowOpen = false;
}

void RecordingExchange::Open(const app::InfoServerAddress&) {
  ++opened;
  // events_ comes from the base class; then runs only when set and when handlers are bound.
  if (then && events_ != nullptr) then(*events_);
}

void RecordingFileServer::Connect(const ftp::Account&) {
  // The count rises before the throw, so a refused login is still counted.
  ++connected;
  if (fail) throw std::runtime_error("the test's file server refuses the login");
}

app::UpdaterServices Scripted::Services() const {
  app::UpdaterServices services;
  // The shared pointers are copied, so the test keeps reaching the very objects the updater uses.
  services.messages = messages;
  services.mainProgram = mainProgram;
  services.exchange = exchange;
  services.fileServer = fileServer;
  services.hostLibraryPath = app::HostLibraryPath;
  return services;
}

// The previous directory is taken before the change; if the change throws, the object never exists
// and nothing is restored.
CurrentDirectory::CurrentDirectory(const std::string& path) : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(path);
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;  // the previous directory of a test run does not go away
  std::filesystem::current_path(previous_, ignored);
}

Watchdog::Watchdog(std::string what, int seconds) {
  thread_ = std::thread([this, what = std::move(what), seconds] {
    std::unique_lock lock(mutex_);
    // The predicate makes a disarm that came before the wait, or a spurious wake-up, end the
    // thread without failing.
    if (done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return disarmed_; })) return;
    std::fprintf(stderr, "FAIL: still waiting after %d seconds: %s\n", seconds, what.c_str());
    std::fflush(stderr);
    ::_exit(1);
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    disarmed_ = true;
  }
  done_.notify_all();
  // join returns at once once disarmed, since the waiting thread then only rechecks the flag.
  thread_.join();
}

void InstallationDir::PlaceHostLibrary(const std::string& library) const {
  // The library is linked, not copied; create_symlink throws if Velmora.dll already exists.
  std::filesystem::create_symlink(library, Path("Velmora.dll"));
}

void InstallationDir::WriteVelmoraIni(const std::string& utf8Body) const {
  testing_support::WriteFile(Path("velmora.ini"), "[velmora]\n" + utf8Body);
}

}  // namespace app_testing

namespace app_testing {

void InstallationDir::Write(const std::string& name, const std::string& content, int mode) const {
  std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
  testing_support::WriteFile(Path(name), content);
  // The bits replace the file's permissions outright: mode 0444 leaves it read-only.
  std::filesystem::permissions(Path(name), static_cast<std::filesystem::perms>(mode));
}

std::string InstallationDir::Read(const std::string& name) const {
  return std::filesystem::exists(Path(name)) ? testing_support::ReadFile(Path(name)) : "<missing>";
}

std::optional<std::string> ZipFiles(const std::string& osPath, const Files& files) {
  testing_support::ScratchDir staging;
  std::string names;
  for (const auto& [file, content] : files) {
    if (file.ends_with('/')) {
      // zip is given the folder name without -r, so only the folder entry goes into the archive.
      std::filesystem::create_directories(staging / file);  // an entry of its own, for an empty folder
    } else {
      std::filesystem::create_directories(std::filesystem::path(staging / file).parent_path());
      testing_support::WriteFile(staging / file, content);
    }
    names += " " + testing_support::ShellQuote(file);
  }
  // zip runs in the staging folder, so entries carry the relative names given; -X leaves out extra
  // file attributes.
  auto made = testing_support::RunCommand("zip -q -X -n .bin " + testing_support::ShellQuote(osPath) + names,
                                          staging.Path());
  if (made.exitCode != 0) return made.output;
  return std::nullopt;
}

std::string Zipped(const Files& files) {
  testing_support::ScratchDir dir;
  // The archive lives in a scratch folder that goes when Zipped returns, after its bytes are read.
  std::optional<std::string> failed = ZipFiles(dir / "a.zip", files);
  if (failed) qWarning("zip failed: %s", failed->c_str());
  return testing_support::ReadFile(dir / "a.zip");
}

}  // namespace app_testing
