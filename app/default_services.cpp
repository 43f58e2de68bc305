#include "app/default_services.h"

#include "app/ui/message_box.h"
#include "app/ui/socket_exchange.h"
#include "app/update/host_library.h"
#include "app/update/transfer/ftp_file_server.h"
#include "platform/desktop/programs.h"
#include "platform/desktop/windows.h"
#include "platform/processes.h"

namespace app {

namespace {

class DesktopMainProgram : public MainProgram {
 public:
  bool WindowOpen(const std::string& title) override { return platform::TopLevelWindowExists(title); }
  void Start(const std::string& path) override {
    // Nothing is reported either way: the relaunch is a courtesy to the user.
    platform::StartDetached(path);
  }
  bool Running(const std::string& executable) override { return platform::isProcessRunning(executable); }
  // The result is not used: the installation goes on either way.
  void Terminate(const std::string& executable) override { platform::killProcess(executable); }
};

}  // namespace

UpdaterServices DefaultServices() {
  UpdaterServices services;
  services.messages = MessageServiceFromEnvironment();
  services.mainProgram = std::make_shared<DesktopMainProgram>();
  services.exchange = std::make_shared<SocketExchange>();
  services.fileServer = std::make_shared<FtpFileServer>();
  services.hostLibraryPath = HostLibraryPath;
  return services;
}

}  // namespace app
