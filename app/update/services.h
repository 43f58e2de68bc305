// The services the form works through. The product uses the defaults of
// DefaultServices(); a test puts its own in their place (a scripted message
// box, a recording main program), and the exchange and the file-server
// transfer slot in here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace app {

class TformUpdate;

// Modal message boxes. text and caption are GBK; flags are the platform's
// MB_* values (buttons, icon, default button); the answer is IDOK, IDCANCEL,
// IDYES or IDNO. owner is the window that owns the box, nullptr for the
// application.
class MessageService {
 public:
  virtual ~MessageService() = default;
  virtual int Show(const std::string& text, const std::string& caption, uint32_t flags, QWidget* owner) = 0;
};

// The product's main program, as the installation step and closing see it.
class MainProgram {
 public:
  virtual ~MainProgram() = default;
  // A top-level window of any class has this title (GBK).
  virtual bool WindowOpen(const std::string& title) = 0;
  // Starts the program file (internal path), detached; the outcome is not
  // looked at.
  virtual void Start(const std::string& path) = 0;
  // A running process has this executable name (ASCII letter case ignored).
  virtual bool Running(const std::string& executable) = 0;
  // Ends every process with this executable name, not waiting for it.
  virtual void Terminate(const std::string& executable) = 0;
};

// The exchange with the update-information server (socketClient1). Open
// starts the connection; every outcome arrives later, on the user-interface
// thread, as an event that acts on the form.
class InfoExchange {
 public:
  virtual ~InfoExchange() = default;
  virtual void Open(TformUpdate& form) = 0;
};

// The file server (idftp1). Connect connects and logs in synchronously and
// starts the transfer worker after the login; any failure is thrown.
class FileServer {
 public:
  virtual ~FileServer() = default;
  virtual void Connect(TformUpdate& form) = 0;
};

struct UpdaterServices {
  std::shared_ptr<MessageService> messages;
  std::shared_ptr<MainProgram> mainProgram;
  std::shared_ptr<InfoExchange> exchange;
  std::shared_ptr<FileServer> fileServer;
  // The host library's file (internal path) for an installation directory.
  std::function<std::string(const std::string& installDir)> hostLibraryPath;
};

// Qt message boxes, the desktop's windows and processes, the host library
// in the installation directory, and the steps this build has.
UpdaterServices DefaultServices();

}  // namespace app
