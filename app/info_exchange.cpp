#include "app/info_exchange.h"

#include <QByteArray>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>

#include "app/form.h"
#include "app/host_library.h"
#include "app/qt_text.h"
#include "app/texts.h"

namespace app {

namespace {

// Collects the reply of socketClient1 and hands it, or the failure, to the
// form's handlers once.
class ReplyCollector : public QObject {
 public:
  explicit ReplyCollector(TformUpdate& form) : QObject(&form), form_(form), socket_(*form.socketClient1) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kReplyQuietMs);
    silence_.setSingleShot(true);
    silence_.setInterval(form.Settings.infoTimeoutSeconds * 1000);
    connect(&quiet_, &QTimer::timeout, this, &ReplyCollector::Finish);
    connect(&silence_, &QTimer::timeout, this, &ReplyCollector::Finish);
    connect(&socket_, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
      if (state == QAbstractSocket::ConnectingState) form_.socketClient1Connecting();
    });
    connect(&socket_, &QAbstractSocket::connected, this, [this] { form_.socketClient1Connect(); });
    connect(&socket_, &QIODevice::readyRead, this, &ReplyCollector::Collect);
    connect(&socket_, &QAbstractSocket::disconnected, this, &ReplyCollector::Finish);
    connect(&socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
      // The server's close ends the reply; any other error is the socket
      // error of the exchange, whatever has arrived.
      if (error != QAbstractSocket::RemoteHostClosedError) reply_.clear();
      Finish();
    });
  }

  void Start() {
    silence_.start();
    socket_.connectToHost(ToQt(form_.Settings.infoHost), form_.Settings.infoPort);
  }

 private:
  void Collect() {
    reply_ += socket_.readAll();
    silence_.stop();
    quiet_.start();
  }

  void Finish() {
    if (finished_) return;
    finished_ = true;
    Collect();
    quiet_.stop();
    silence_.stop();
    // The socket stays as it is (the updater never closes it); it only
    // stops reporting here.
    socket_.disconnect(this);
    std::string reply = reply_.toStdString();
    // The handlers run outside the socket's own signal, since they may
    // connect to the file server and close the form.
    QTimer::singleShot(0, &form_, [form = &form_, reply] {
      if (reply.empty())
        form->socketClient1Error();
      else
        form->socketClient1Read(reply);
    });
  }

  TformUpdate& form_;
  QTcpSocket& socket_;
  QTimer quiet_;
  QTimer silence_;
  QByteArray reply_;
  bool finished_ = false;
};

}  // namespace

void SocketExchange::Open(TformUpdate& form) {
  auto* collector = new ReplyCollector(form);
  QTimer::singleShot(0, collector, [collector] { collector->Start(); });
}

void TformUpdate::socketClient1Connecting() { SetStatus(texts::kStatusConnecting); }

void TformUpdate::socketClient1Connect() {
  SetStatus(texts::kStatusRequesting);
  // The whole request in one write; its result is not looked at.
  std::string request = RequestLines.Text();
  socketClient1->write(request.data(), static_cast<qint64>(request.size()));
}

void TformUpdate::socketClient1Read(const std::string& reply) {
  SetStatus(texts::kStatusReplyReceived);
  {
    HostLibrary library(services_.hostLibraryPath(InstallDir));
    // Without the library or the export the list stays as it is, empty.
    if (library.Loaded()) DownloadList.SetText(library.afterSocketRead(reply));
  }
  if (DownloadList.Count() == 0) {
    showDialgOrnot(texts::kMsgUpToDate, texts::kCaptionNoUpdate);
    CloseForm();
    return;
  }
  try {
    connectFTP();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "update: %s\n", error.what());
    ReportFileServerFailure();
  }
}

void TformUpdate::socketClient1Error() { ReportInfoExchangeFailure(); }

}  // namespace app
