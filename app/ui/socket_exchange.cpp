#include "app/info_exchange.h"

#include <QByteArray>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "app/form.h"
#include "app/host_library.h"
#include "app/qt_text.h"
#include "app/texts.h"
#include "app/update_log.h"

namespace app {

namespace {

// Collects the reply of socketClient1 and hands it, or the failure, to the
// form's handlers once.
class ReplyCollector : public QObject {
 public:
  explicit ReplyCollector(TformUpdate& form) : QObject(&form), form_(form), socket_(*form.socketClient1) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kReplyQuietMs);
    deadline_.setSingleShot(true);
    deadline_.setInterval(form.Settings.infoTimeoutSeconds * 1000);
    // Qt reads no more from the system than one byte over the limit, so a
    // flood holds no memory while the failure is on its way.
    socket_.setReadBufferSize(kMaxInfoReplyBytes + 1);
    connect(&quiet_, &QTimer::timeout, this, &ReplyCollector::Finish);
    connect(&deadline_, &QTimer::timeout, this, [this] {
      Fail("no whole reply within " + std::to_string(form_.Settings.infoTimeoutSeconds) + " seconds");
    });
    connect(&socket_, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
      if (state == QAbstractSocket::ConnectingState) form_.socketClient1Connecting();
    });
    connect(&socket_, &QAbstractSocket::connected, this, [this] { form_.socketClient1Connect(); });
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
    socket_.connectToHost(ToQt(form_.Settings.infoHost), form_.Settings.infoPort);
  }

 private:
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
    End([form = &form_, reply = reply_.toStdString()] { form->socketClient1Read(reply); });
  }

  void Fail(const std::string& reason) {
    if (finished_) return;
    ReportFailure("the update-information exchange with " + update_log::Shown(form_.Settings.infoHost) + ":" +
                  std::to_string(form_.Settings.infoPort) + " failed: " + reason);
    End([form = &form_] { form->socketClient1Error(); });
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
    QTimer::singleShot(0, &form_, std::move(handler));
  }

  TformUpdate& form_;
  QTcpSocket& socket_;
  QTimer quiet_;
  QTimer deadline_;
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
  update_log::Write("exchange", "server " + update_log::Shown(Settings.infoHost) + ":" +
                                   std::to_string(Settings.infoPort) + ", reply " + std::to_string(reply.size()) +
                                   " bytes, " + std::to_string(DownloadList.Count()) + " archives");
  if (DownloadList.Count() > kMaxArchiveNames) {
    ReportFailure("the update-information reply names " + std::to_string(DownloadList.Count()) +
                  " archives, more than " + std::to_string(kMaxArchiveNames));
    DownloadList.Clear();
    socketClient1Error();
    return;
  }
  if (DownloadList.Count() == 0) {
    showDialgOrnot(texts::kMsgUpToDate, texts::kCaptionNoUpdate);
    CloseForm();
    return;
  }
  try {
    connectFTP();
  } catch (const std::exception& error) {
    ReportFailure(error.what());
    ReportFileServerFailure();
  }
}

void TformUpdate::socketClient1Error() { ReportInfoExchangeFailure(); }

}  // namespace app
