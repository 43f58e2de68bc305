// The services the update session works through: the product's main
// program, the exchange with the update-information server (socketClient1)
// and the file server (idftp1). Only their interfaces live here; the
// product's own are made next to the program's entry (app/default_services.h)
// and a test puts its own in their place.
//
// socketClient1 and idftp1 raise events, which go to the handlers bound to
// them: the window's, which hand them to the session (as a form's
// components call the form's handlers).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/update/tls_settings.h"

namespace ftp {
struct Account;
class TFtpClient;
}  // namespace ftp

namespace app {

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

// socketClient1's events, on the user-interface thread. The reply is every
// byte the server sent (the exchange decides when a reply is whole).
class InfoExchangeEvents {
 public:
  virtual ~InfoExchangeEvents() = default;
  virtual void socketClient1Connecting() = 0;
  virtual void socketClient1Connect() = 0;
  virtual void socketClient1Read(const std::string& reply) = 0;
  virtual void socketClient1Error() = 0;
};

// Where the update-information server is, and how long the whole exchange
// may take.
struct InfoServerAddress {
  std::string host;
  uint16_t port = 0;
  int timeoutSeconds = 0;
  tls::TlsSettings tls{};  // [info]'s TLS settings, followed by the exchange
  std::string installDir;  // what a relative ca_file is relative to
};

// The exchange with the update-information server (socketClient1).
class InfoExchange {
 public:
  virtual ~InfoExchange() = default;
  // The handlers its events go to, bound before Open; nullptr (when they
  // go away) lets later events go nowhere.
  void Bind(InfoExchangeEvents* events) { events_ = events; }
  // Starts connecting once the main loop runs, so that no event fires
  // before FormCreate has returned; every outcome arrives later as an event.
  virtual void Open(const InfoServerAddress& server) = 0;
  // Writes the request on the connected socket in one write; its result is
  // not looked at.
  virtual void Send(const std::string& request) = 0;

 protected:
  InfoExchangeEvents* events_ = nullptr;
};

// idftp1's event, on the thread that connects.
class FileServerEvents {
 public:
  virtual ~FileServerEvents() = default;
  virtual void idftp1AfterClientLogin() = 0;
};

// The file server (idftp1).
class FileServer {
 public:
  virtual ~FileServer() = default;
  // The handler of its event, bound before Connect; nullptr unbinds it.
  void Bind(FileServerEvents* events) { events_ = events; }
  // Connects and logs in synchronously; idftp1AfterClientLogin runs right
  // after the login. Any failure is thrown, the connection then closed.
  virtual void Connect(const ftp::Account& account) = 0;
  // The connection, which the transfer worker takes over once Connect has
  // returned.
  virtual ftp::TFtpClient& Connection() = 0;

 protected:
  FileServerEvents* events_ = nullptr;
};

struct SessionServices {
  std::shared_ptr<MainProgram> mainProgram;
  std::shared_ptr<InfoExchange> exchange;
  std::shared_ptr<FileServer> fileServer;
  // The host library's file (internal path) for an installation directory.
  std::function<std::string(const std::string& installDir)> hostLibraryPath;
};

}  // namespace app
