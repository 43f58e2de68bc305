#include "app/ui/socket_exchange.h"

#include <QByteArray>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <string>

#include "app/ui/info_tls.h"
#include "app/ui/qt_text.h"
#include "app/update/update_log.h"

namespace app {

// Collects the reply of socketClient1 and hands it, or the failure, to the
// bound handlers once.
class SocketExchange::ReplyCollector : public QObject {
 public:
  ReplyCollector(QTcpSocket& socket, InfoServerAddress server, InfoExchangeEvents*& events)
      : socket_(socket), server_(std::move(server)), events_(events) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kReplyQuietMs);
    deadline_.setSingleShot(true);
    deadline_.setInterval(server_.timeoutSeconds * 1000);
    // Qt reads no more from the system than one byte over the limit, so a
    // flood holds no memory while the failure is on its way.
    socket_.setReadBufferSize(kMaxInfoReplyBytes + 1);
    connect(&quiet_, &QTimer::timeout, this, &ReplyCollector::Finish);
    connect(&deadline_, &QTimer::timeout, this, [this] {
      Fail("no whole reply within " + std::to_string(server_.timeoutSeconds) + " seconds");
    });
    connect(&socket_, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
      if (state == QAbstractSocket::ConnectingState && events_ != nullptr) events_->socketClient1Connecting();
    });
    // In TLS the request waits for the handshake and the name check.
    if (auto* secure = qobject_cast<QSslSocket*>(&socket_)) {
      connect(secure, &QSslSocket::encrypted, this, &ReplyCollector::Encrypted);
      connect(secure, &QSslSocket::sslErrors, this,
              [this](const QList<QSslError>& errors) { Fail(InfoTlsFailure(errors)); });
    } else {
      connect(&socket_, &QAbstractSocket::connected, this, [this] {
        if (events_ != nullptr) events_->socketClient1Connect();
      });
    }
    connect(&socket_, &QIODevice::readyRead, this, &ReplyCollector::Collect);
    connect(&socket_, &QAbstractSocket::disconnected, this, &ReplyCollector::Finish);
    connect(&socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
      // The server's close ends the reply; any other error is the socket
      // error of the exchange, whatever has arrived.
      if (error == QAbstractSocket::RemoteHostClosedError)
        Finish();
      else
        Fail(socket_.errorString().toStdString());
    });
  }

  void Start() {
    deadline_.start();
    auto* secure = qobject_cast<QSslSocket*>(&socket_);
    if (secure == nullptr) {
      socket_.connectToHost(ToQt(server_.host), server_.port);
      return;
    }
    try {
      tls_ = tls::ResolveTls(server_.tls, "info", server_.host, server_.installDir);
      ConfigureInfoTls(*secure, tls_);
    } catch (const std::exception& error) {
      Fail(error.what());
      return;
    }
    secure->connectToHostEncrypted(ToQt(server_.host), server_.port, ToQt(tls_.name));
  }

 private:
  void Encrypted() {
    if (std::string failure = InfoPeerNameFailure(static_cast<QSslSocket&>(socket_), tls_.name); !failure.empty()) {
      Fail(failure);  // first, so that the abort's own signals are no longer heard
      socket_.abort();
      return;
    }
    if (events_ != nullptr) events_->socketClient1Connect();
  }

  // Takes what has arrived; false when the reply is over the limit.
  bool Collect() {
    if (finished_) return false;
    reply_ += socket_.read(kMaxInfoReplyBytes + 1 - reply_.size());
    if (reply_.size() > kMaxInfoReplyBytes) {
      Fail("the reply is longer than " + std::to_string(kMaxInfoReplyBytes) + " bytes");
      return false;
    }
    quiet_.start();
    return true;
  }

  void Finish() {
    if (finished_ || !Collect()) return;
    if (reply_.isEmpty()) {
      Fail("the server sent no reply");
      return;
    }
    End([this, reply = reply_.toStdString()] {
      if (events_ != nullptr) events_->socketClient1Read(reply);
    });
  }

  void Fail(const std::string& reason) {
    if (finished_) return;
    ReportFailure("the update-information exchange with " + update_log::Shown(server_.host) + ":" +
                  std::to_string(server_.port) + " failed: " + reason);
    End([this] {
      if (events_ != nullptr) events_->socketClient1Error();
    });
  }

  // The handler runs outside the socket's own signal, since it may connect
  // to the file server and close the form.
  void End(std::function<void()> handler) {
    finished_ = true;
    quiet_.stop();
    deadline_.stop();
    // The socket stays as it is (the updater never closes it); it only
    // stops reporting here.
    socket_.disconnect(this);
    QTimer::singleShot(0, this, std::move(handler));
  }

  QTcpSocket& socket_;
  InfoServerAddress server_;
  InfoExchangeEvents*& events_;
  QTimer quiet_;
  QTimer deadline_;
  QByteArray reply_;
  bool finished_ = false;
  tls::TlsPolicy tls_;
};

SocketExchange::SocketExchange() = default;
SocketExchange::~SocketExchange() = default;

void SocketExchange::Open(const InfoServerAddress& server) {
  collector_.reset();
  // Any tls setting but off takes the TLS socket, which refuses a value it
  // cannot follow before connecting: a typo never gives clear text.
  if (server.tls.mode != "off")
    socketClient1_ = std::make_unique<QSslSocket>();
  else
    socketClient1_ = std::make_unique<QTcpSocket>();
  collector_ = std::make_unique<ReplyCollector>(*socketClient1_, server, events_);
  QTimer::singleShot(0, collector_.get(), [collector = collector_.get()] { collector->Start(); });
}

void SocketExchange::Send(const std::string& request) {
  if (socketClient1_) socketClient1_->write(request.data(), static_cast<qint64>(request.size()));
}

}  // namespace app
