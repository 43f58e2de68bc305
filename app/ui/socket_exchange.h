// socketClient1's exchange with the update-information server: one request,
// one reply, over QTcpSocket.
//
// The exchange has no framing, so the client decides when a reply is whole:
// when the server closes the connection, or when the connection has been
// quiet for kReplyQuietMs after the last byte while it stays open; a reply
// split over several reads is one reply.
//
// Neither the server nor the path to it is trusted to end the exchange, so
// it is bounded: the reply must be whole within the settings' timeout (30
// seconds by default) from the start of the exchange, connecting included,
// however slowly its bytes trickle; it holds at most kMaxInfoReplyBytes, and
// afterSocketRead may make at most kMaxArchiveNames names of it. A reply
// beyond any of these, and a connection that the server closes without a
// byte, take the socket-error path, with the reason on standard error.
#pragma once

#include <QtGlobal>

#include "app/services.h"

namespace app {

inline constexpr int kReplyQuietMs = 1000;
inline constexpr qsizetype kMaxInfoReplyBytes = 64 * 1024;
inline constexpr int kMaxArchiveNames = 1000;

class SocketExchange : public InfoExchange {
 public:
  // Starts connecting once the main loop runs, so that no socket event
  // fires before FormCreate has returned.
  void Open(TformUpdate& form) override;
};

}  // namespace app
