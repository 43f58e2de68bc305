// idftp1 as the session's file server: the FTP client, connected and
// logged in on the user-interface thread, then handed to the worker.
#pragma once

#include "app/update/services.h"
#include "ftp/client.h"

namespace app {

class FtpFileServer : public FileServer {
 public:
  void Connect(const ftp::Account& account) override;
  ftp::TFtpClient& Connection() override { return idftp1_; }

 private:
  ftp::TFtpClient idftp1_;
};

}  // namespace app
