/*
 * Connects and logs in idftp1, telling events_ after login when it is set.
 */
#include "app/update/transfer/ftp_file_server.h"

namespace app {

void FtpFileServer::Connect(const ftp::Account& account) {
  try {
    idftp1_.Connect(account, [this] {
      if (events_ != nullptr) events_->idftp1AfterClientLogin();
    });
  } catch (...) {
    // A failed Connect leaves no half-open connection behind.
    idftp1_.Disconnect();
    throw;
  }
}

}  // namespace app
