// The steps this build does not have yet: the exchange with the
// update-information server and the file-server transfer. They say so on
// standard error and then take the failure path their step has, so a run
// never pretends to have updated anything.
#pragma once

#include "app/services.h"

namespace app {

// Fails as a socket error does, once the main loop runs.
class NotBuiltInfoExchange : public InfoExchange {
 public:
  void Open(TformUpdate& form) override;
};

// Fails as an unreachable file server does.
class NotBuiltFileServer : public FileServer {
 public:
  void Connect(TformUpdate& form) override;
};

}  // namespace app
