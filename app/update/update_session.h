// UpdateSession: one run of the update, apart from any window. It owns the
// update state, the extraction component and the transfer worker, and
// drives the three courses of work: the exchange with the update-information
// server, the transfers on the file server and the installation.
//
// It is driven by the window's handlers (FormCreate, socketClient1..., tmr1Timer,
// FormCloseQuery, FormClose), each of which hands its event to the method of
// the same name here, on the user-interface thread; it shows what it does
// through the window's UpdateView. The transfer worker runs on a thread of
// its own with a plan given by value, and reports through a TransferReport.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/update/services.h"
#include "app/update/settings.h"
#include "app/update/transfer/transfer_plan.h"
#include "app/update/transfer/worker_thread.h"
#include "app/update/update_view.h"
#include "platform/string_list.h"
#include "zip/zip_extractor.h"

namespace app {

class TransferReport;

// The most archive names afterSocketRead may make of one reply; more take
// the socket-error path.
inline constexpr int kMaxArchiveNames = 1000;

// The update state. All strings are GBK.
struct UpdateState {
  std::string RunMode;  // "0" silent, "1" interactive; a silent run may turn interactive
  platform::TStringList DownloadList;
  platform::TStringList UploadList;
  platform::TStringList RequestLines;
  std::string InstallDir;     // ends in "\"
  std::string UpdateFileDir;  // InstallDir + "updatefile\"
  // What the worker and the user-interface thread share while the worker
  // runs; the worker writes TransferDone last.
  std::atomic<bool> TransferDone{false};
  std::atomic<int32_t> DownloadedCount{0};
  // The transfer under way, for the progress bar (user-interface thread).
  std::string CurrentFile;
  int32_t CurrentFileSize = 0;
  UpdateSettings Settings;
};

class UpdateSession {
 public:
  // commandLine: the parameters after the program name (GBK).
  UpdateSession(SessionServices services, std::vector<std::string> commandLine, UpdateView& view);
  // Stops the worker and waits for it.
  ~UpdateSession();
  UpdateSession(const UpdateSession&) = delete;
  UpdateSession& operator=(const UpdateSession&) = delete;

  // Asks the host library what to do and starts one course of work. Runs
  // once, before the main loop.
  void FormCreate();

  // socketClient1's events (session_exchange.cpp).
  void socketClient1Connecting();
  void socketClient1Connect();
  void socketClient1Read(const std::string& reply);
  void socketClient1Error();

  // idftp1's events. The after-login event comes inside connectFTP; it
  // starts the worker, which reports through report. The progress events
  // come from the worker's report, on the user-interface thread.
  void idftp1AfterClientLogin(TransferReport& report);
  void idftp1WorkBegin(int64_t AWorkCountMax);
  void idftp1Work(int64_t AWorkCount);
  void idftp1WorkEnd();

  // The timer's handler (session_installation.cpp): waits for the worker,
  // then installs every archive when all of them arrived, or closes.
  void tmr1Timer();

  // Closing (session_closing.cpp): may refuse while the worker runs, then
  // stops the worker and starts the main program again when its window is
  // not open.
  void FormCloseQuery(bool& CanClose);
  void FormClose();

  // The message policy: an information box with an OK button, shown only in
  // an interactive run.
  void showDialgOrnot(const std::string& text, const std::string& caption);
  // Connects and logs in to the file server, synchronously; throws when
  // that fails. The worker takes the connection over once it has returned.
  void connectFTP();

  // The status line; each line also goes to standard output, so that a run
  // started from a terminal shows how far it got.
  void SetStatus(const std::string& text);
  std::string Status() const;

  // The close request of every step: closing ends the updater.
  void CloseForm();
  // The ends that tell the application to end without closing the window
  // (and so without the relaunch).
  void TerminateApplication();
  bool ApplicationTerminated() const { return terminated_; }
  // Closing started the main program again.
  bool Relaunched() const { return relaunched_; }
  // Installing from the start of the installation until the window
  // closes: the window takes no input and the user cannot close it.
  bool Installing() const { return installing_; }

  // The n-th command-line parameter (1-based, as the program saw it); empty
  // when there is none.
  std::string ParamStr(size_t index) const;

  // Starts job as the transfer worker; false when no thread can be created.
  // A worker started paused waits at its first checkpoint until Resume().
  bool StartWorker(TWorkerThread::Job job, bool paused = false);
  TWorkerThread* Worker() const { return worker_.get(); }
  // The worker was stopped (FormClose); safe from any thread.
  bool WorkerStopped() const { return worker_ && worker_->StopRequested(); }

  // What the worker's report writes at once, from the worker's thread.
  void TransferStarted();
  void ArchiveDownloaded() { ++state_.DownloadedCount; }
  void TransferFinished() { state_.TransferDone = true; }
  // The transfer the bar shows (user-interface thread).
  void Transferring(const std::string& name, int32_t size);
  // The timer starts, unless the worker was stopped meanwhile.
  void StartTimer();

  UpdateState& State() { return state_; }
  const UpdateState& State() const { return state_; }
  // uzip1: the extraction component, set up to install archives over the
  // installation directory.
  zip::TZipExtractor& Extractor() { return uzip1_; }

 private:
  // The failure paths the servers' steps share: the status line, the
  // message, then the window closes.
  void ReportInfoExchangeFailure();
  void ReportFileServerFailure();
  // connectFTP, and the file-server failure when it throws.
  void ConnectFileServer();
  // The file server's account as the settings give it.
  ftp::Account FtpAccount() const;
  TransferPlan PlanTransfer() const;

  // Steps of the installation (session_installation.cpp).
  void Install();
  // The main program and the backup; false when the installation ends here.
  bool PrepareInstallation();
  // Every archive in list order, all of them or none; false when the run
  // failed and was put back.
  bool InstallArchives();
  void ReportUpdateFailed();
  void FinishInstallation();

  SessionServices services_;
  std::vector<std::string> commandLine_;
  UpdateView& view_;
  UpdateState state_;
  zip::TZipExtractor uzip1_;
  std::unique_ptr<TWorkerThread> worker_;
  bool terminated_ = false;
  bool asking_ = false;  // the quit question is open
  bool installing_ = false;
  bool relaunched_ = false;
};

}  // namespace app
