// socketClient1's events: the request once connected, and the reply, which
// the host library turns into DownloadList.
#include "app/update/host_library.h"
#include "app/update/texts.h"
#include "app/update/update_log.h"
#include "app/update/update_session.h"

namespace app {

void UpdateSession::socketClient1Connecting() { SetStatus(texts::kStatusConnecting); }

void UpdateSession::socketClient1Connect() {
  SetStatus(texts::kStatusRequesting);
  // Sent only once connected; the reply comes back later through socketClient1Read.
  services_.exchange->Send(state_.RequestLines.Text());
}

void UpdateSession::socketClient1Read(const std::string& reply) {
  SetStatus(texts::kStatusReplyReceived);
  platform::TStringList& archives = state_.DownloadList;
  {
    HostLibrary library(services_.hostLibraryPath(state_.InstallDir));
    // Without the library or the export the list stays as it is, empty.
    if (library.Loaded()) archives.SetText(library.afterSocketRead(reply));
  }
  // Only the shown host, the port and the counts are logged, never the reply's bytes.
  const UpdateSettings& settings = state_.Settings;
  update_log::Write("exchange", "server " + update_log::Shown(settings.infoHost) + ":" +
                                   std::to_string(settings.infoPort) + ", reply " + std::to_string(reply.size()) +
                                   " bytes, " + std::to_string(archives.Count()) + " archives");
  // Too many names counts as a failed exchange: the list is cleared so that nothing is downloaded.
  if (archives.Count() > kMaxArchiveNames) {
    ReportFailure("the update-information reply names " + std::to_string(archives.Count()) +
                  " archives, more than " + std::to_string(kMaxArchiveNames));
    archives.Clear();
    // Reuses the socket-error handler, so the user sees the same report as for a broken exchange.
    socketClient1Error();
    return;
  }
  // No names, whether from the reply or from a library that would not load, is reported as up to
  // date and closes the window without contacting the file server.
  if (archives.Count() == 0) {
    showDialgOrnot(texts::kMsgUpToDate, texts::kCaptionNoUpdate);
    CloseForm();
    return;
  }
  // Only a list of 1 to kMaxArchiveNames names gets this far.
  ConnectFileServer();
}

void UpdateSession::socketClient1Error() { ReportInfoExchangeFailure(); }

}  // namespace app
