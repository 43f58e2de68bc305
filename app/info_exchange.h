// socketClient1's exchange with the update-information server: one request,
// one reply, over QTcpSocket.
//
// The exchange has no framing, so the client decides when a reply is whole:
// when the server closes the connection, or when the connection has been
// quiet for kReplyQuietMs after the last byte while it stays open; a reply
// split over several reads is one reply. A connection that brings no byte
// within the settings' timeout (30 seconds by default), and one that the
// server closes without a byte, take the socket-error path.
#pragma once

#include "app/services.h"

namespace app {

inline constexpr int kReplyQuietMs = 1000;

class SocketExchange : public InfoExchange {
 public:
  // Starts connecting once the main loop runs, so that no socket event
  // fires before FormCreate has returned.
  void Open(TformUpdate& form) override;
};

}  // namespace app
