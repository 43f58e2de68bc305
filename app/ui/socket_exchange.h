// socketClient1: the exchange with the update-information server over Qt's
// event-driven QTcpSocket, one request and one reply; its events reach the
// handlers bound to it on the user-interface thread.
//
// The exchange has no framing, so the client decides when a reply is whole:
// when the server closes the connection, or when the connection has been
// quiet for kReplyQuietMs after the last byte while it stays open; a reply
// split over several reads is one reply.
//
// Neither the server nor the path to it is trusted to end the exchange, so
// it is bounded: the reply must be whole within the server's timeout (30
// seconds by default) from the start of the exchange, connecting included,
// however slowly its bytes trickle, and it holds at most kMaxInfoReplyBytes.
// A reply beyond either, and a connection that the server closes without a
// byte, take the socket-error path, with the reason on standard error (and
// Qt's own text for a socket error).
//
// With [info] tls=required the exchange runs over QSslSocket
// (app/ui/info_tls.h): the request goes out once the handshake and the
// certificate checks have passed, and a failed check, or a tls value other
// than off or required, takes the socket-error path naming the reason,
// before anything is sent.
#pragma once

#include <QtGlobal>
#include <memory>

#include "app/update/services.h"

class QTcpSocket;

namespace app {

inline constexpr int kReplyQuietMs = 1000;
inline constexpr qsizetype kMaxInfoReplyBytes = 64 * 1024;

class SocketExchange : public InfoExchange {
 public:
  SocketExchange();
  ~SocketExchange() override;

  void Open(const InfoServerAddress& server) override;
  void Send(const std::string& request) override;

 private:
  class ReplyCollector;
  std::unique_ptr<QTcpSocket> socketClient1_;
  std::unique_ptr<ReplyCollector> collector_;
};

}  // namespace app
