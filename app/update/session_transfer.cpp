// The file server: connectFTP, the worker it starts after the login, and the
// progress bar the worker's transfers move.
#include <algorithm>
#include <climits>
#include <system_error>

#include "app/update/texts.h"
#include "app/update/transfer/transfer_worker.h"
#include "app/update/update_log.h"
#include "app/update/update_session.h"
#include "ftp/client.h"
#include "platform/ui_hooks.h"

namespace app {

namespace {

int ToBar(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX)); }

// Server and user name go to the log, never the password.
std::string ServerAndUser(const UpdateSettings& settings) {
  return "server " + update_log::Shown(settings.ftpHost) + ":" + std::to_string(settings.ftpPort) + ", user " +
         update_log::Shown(settings.ftpUser);
}

}  // namespace

void UpdateSession::connectFTP() {
  SetStatus(texts::kStatusConnectingFileServer);
  const UpdateSettings& settings = state_.Settings;
  const ftp::Account account = FtpAccount();
  update_log::Write("connect", ServerAndUser(settings) + (account.tls.required ? ", TLS required" : ""));
  services_.fileServer->Connect(account);
  // The connection is the worker's from here on.
  if (worker_) worker_->Resume();
}

void UpdateSession::ConnectFileServer() {
  try {
    connectFTP();
  } catch (const std::exception& error) {
    // Whatever went wrong, the user is told the same: the file server
    // cannot be reached. The reason goes to standard error and the log.
    ReportFailure(error.what());
    ReportFileServerFailure();
  }
}

void UpdateSession::idftp1AfterClientLogin(TransferReport& report) {
  update_log::Write("login", ServerAndUser(state_.Settings));
  ftp::TFtpClient& connection = services_.fileServer->Connection();
  // Parked until connectFTP has returned.
  if (StartWorker([plan = PlanTransfer(), &connection, &report](WorkerControl& control) {
        transferWorker(plan, connection, report, control);
      },
                  true))
    return;
  // Owned by the window, shown in every run, with the system's caption.
  view_.Ask(texts::kMsgThreadFailed, std::string(), platform::MB_OK, BoxOwner::kWindow);
  CloseForm();
}

// Throws ETlsSettingError for [ftp] TLS settings that cannot be followed.
ftp::Account UpdateSession::FtpAccount() const {
  const UpdateSettings& settings = state_.Settings;
  return ftp::Account{settings.ftpHost,     settings.ftpPort,           settings.ftpUser,
                      settings.ftpPassword, settings.ftpTimeoutSeconds,
                      tls::ResolveTls(settings.ftpTls, "ftp", settings.ftpHost, state_.InstallDir)};
}

TransferPlan UpdateSession::PlanTransfer() const {
  const UpdateSettings& settings = state_.Settings;
  TransferPlan plan;
  plan.account = FtpAccount();
  plan.uploads.assign(state_.UploadList.begin(), state_.UploadList.end());
  plan.downloads.assign(state_.DownloadList.begin(), state_.DownloadList.end());
  plan.installDir = state_.InstallDir;
  plan.updateFileDir = state_.UpdateFileDir;
  plan.hostLibrary = services_.hostLibraryPath(state_.InstallDir);
  plan.signedArchives = !settings.publicKey.empty();
  plan.commandLineInteractive = ParamStr(1) == "1";
  plan.interactive = state_.RunMode == "1";
  return plan;
}

bool UpdateSession::StartWorker(TWorkerThread::Job job, bool paused) {
  try {
    worker_ = std::make_unique<TWorkerThread>(std::move(job), paused);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void UpdateSession::TransferStarted() {
  state_.TransferDone = false;
  state_.DownloadedCount = 0;
}

void UpdateSession::StartTimer() {
  if (!WorkerStopped()) view_.StartTimer();
}

void UpdateSession::Transferring(const std::string& name, int32_t size) {
  state_.CurrentFile = name;
  state_.CurrentFileSize = size;
}

void UpdateSession::idftp1WorkBegin(int64_t AWorkCountMax) {
  if (AWorkCountMax > 0)
    view_.SetProgressMaximum(ToBar(AWorkCountMax));  // an upload announces its local file's size
  else if (!state_.CurrentFile.empty())
    view_.SetProgressMaximum(state_.CurrentFileSize);
}

void UpdateSession::idftp1Work(int64_t AWorkCount) {
  if (state_.CurrentFileSize > 1) view_.SetProgressPosition(ToBar(AWorkCount));
}

void UpdateSession::idftp1WorkEnd() {
  if (!state_.CurrentFile.empty()) view_.FillProgress();
}

}  // namespace app
