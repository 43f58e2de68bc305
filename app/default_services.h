// The product's services: Qt's message boxes (or the recorded ones of the
// test hook, app/ui/message_box.h), the desktop's windows and processes,
// socketClient1 over QTcpSocket, idftp1 over the FTP client, and the host
// library in the installation directory.
#pragma once

#include "app/ui/ui_services.h"

namespace app {

UpdaterServices DefaultServices();

}  // namespace app
