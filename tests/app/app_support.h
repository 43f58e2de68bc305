// What the update client's tests share: scripted services in place of the
// message boxes, the main program and the steps that talk to the servers, an
// installation directory to run in, and the demo host library placed there.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/ui_services.h"
#include "ftp/client.h"
#include "tests/support/scratch_dir.h"

namespace app_testing {

// One message box the updater asked for.
struct ShownMessage {
  std::string text;     // GBK
  std::string caption;  // GBK
  uint32_t flags = 0;
  bool ownedByApplication = false;
};

// Answers every box with answer() (IDOK unless set) and records it.
class ScriptedMessages : public app::MessageService {
 public:
  int Show(const std::string& text, const std::string& caption, uint32_t flags, QWidget* owner) override;
  std::vector<ShownMessage> shown;
  std::function<int(const ShownMessage&)> answer;
};

// Records what closing asks of the main program. The window lookup and the
// start are the real ones unless replaced.
class RecordingMainProgram : public app::MainProgram {
 public:
  bool WindowOpen(const std::string& title) override;
  void Start(const std::string& path) override;
  std::vector<std::string> lookedFor;  // titles, GBK
  std::vector<std::string> started;    // paths, internal form
  std::optional<bool> windowOpen;      // when set, the answer instead of the desktop's
  bool reallyStart = false;
  // The process list: running, when set, is the answer instead of the
  // system's, and a termination then ends the scripted program (running and
  // an open window become false) instead of real processes.
  bool Running(const std::string& executable) override;
  void Terminate(const std::string& executable) override;
  std::optional<bool> running;
  std::vector<std::string> terminated;
};

class RecordingExchange : public app::InfoExchange {
 public:
  void Open(const app::InfoServerAddress& server) override;
  void Send(const std::string& request) override { sent.push_back(request); }
  int opened = 0;
  std::vector<std::string> sent;
  // Runs inside Open when set, with the handlers bound to the exchange
  // (the window's).
  std::function<void(app::InfoExchangeEvents&)> then;
};

class RecordingFileServer : public app::FileServer {
 public:
  void Connect(const ftp::Account& account) override;
  ftp::TFtpClient& Connection() override { return client_; }
  int connected = 0;
  bool fail = false;

 private:
  ftp::TFtpClient client_;  // never connected
};

struct Scripted {
  std::shared_ptr<ScriptedMessages> messages = std::make_shared<ScriptedMessages>();
  std::shared_ptr<RecordingMainProgram> mainProgram = std::make_shared<RecordingMainProgram>();
  std::shared_ptr<RecordingExchange> exchange = std::make_shared<RecordingExchange>();
  std::shared_ptr<RecordingFileServer> fileServer = std::make_shared<RecordingFileServer>();
  // The product's services with the scripted ones in their place (the host
  // library is found where the product finds it).
  app::UpdaterServices Services() const;
};

// Changes the current directory while the object lives.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& path);
  ~CurrentDirectory();

 private:
  std::string previous_;
};

// A scratch installation directory that is the current directory while the
// object lives.
class InstallationDir {
 public:
  const testing_support::ScratchDir& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ / name; }
  // Places the demo host library (or another library) as Velmora.dll.
  void PlaceHostLibrary(const std::string& library = VELMORA_DLL) const;
  void WriteVelmoraIni(const std::string& utf8Body) const;
  // A file of the installation (name with "/"), its folders made, with the
  // permission bits given.
  void Write(const std::string& name, const std::string& content, int mode = 0644) const;
  // Its content, or "<missing>".
  std::string Read(const std::string& name) const;

 private:
  testing_support::ScratchDir dir_;
  CurrentDirectory current_{dir_.Path()};
};

// Files by name (with "/") and content.
using Files = std::map<std::string, std::string>;

// Makes the archive at osPath from files with Info-ZIP zip: names ending in
// ".bin" are stored, the others deflated where that makes them smaller; a
// name ending in "/" is an empty folder. Returns zip's output when it fails,
// else nothing.
std::optional<std::string> ZipFiles(const std::string& osPath, const Files& files);
// The bytes of such an archive (a warning when zip fails).
std::string Zipped(const Files& files);

// Ends the test program, saying what it waited for, when the object lives
// longer than the time given: a step that could block for good (a stop that
// fails to break a read) then fails at once instead of hanging the suite.
class Watchdog {
 public:
  Watchdog(std::string what, int seconds);
  ~Watchdog();

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool disarmed_ = false;
  std::thread thread_;
};

// The GBK form of a UTF-8 text and back (the program's texts are GBK).
std::string Gbk(const std::string& utf8);
std::string Utf8(const std::string& gbk);

}  // namespace app_testing
