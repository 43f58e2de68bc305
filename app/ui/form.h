// The updater's one window, TformUpdate, and the update state it owns.
//
// The window is a small fixed layout: the progress bar pb1 above the status
// line lblCurStatus. A silent run ("0") keeps it hidden; an interactive run
// ("1") shows it once FormCreate has run. The form owns every step of the
// update; the steps that talk to the servers come in through the services.
#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ftp_client.h"
#include "app/services.h"
#include "app/settings.h"
#include "app/worker_thread.h"
#include "platform/string_list.h"
#include "zip/zip_extractor.h"

class QLabel;
class QProgressBar;
class QTcpSocket;
class QTimer;

namespace app {

class TformUpdate : public QWidget {
 public:
  // commandLine: the parameters after the program name (GBK).
  TformUpdate(UpdaterServices services, std::vector<std::string> commandLine);
  ~TformUpdate() override;

  // The form's creation handler: asks the host library what to do and starts
  // one course of work. Runs once, before the main loop.
  void FormCreate();

  // The message policy: an information box with an OK button, shown only in
  // an interactive run.
  void showDialgOrnot(const std::string& text, const std::string& caption);

  // Connects and logs in to the file server, synchronously; throws when that
  // fails.
  void connectFTP();

  // Starts the transfer worker running job and keeps its handle in
  // WorkerThread; false when no thread can be created. A worker started
  // paused waits at its first checkpoint until WorkerThread->Resume().
  bool StartWorker(TWorkerThread::Job job, bool paused = false);

  // socketClient1's events (info_exchange.cpp), on the user-interface
  // thread. The reply is every byte the server sent (see SocketExchange for
  // when a reply is complete).
  void socketClient1Connecting();
  void socketClient1Connect();
  void socketClient1Read(const std::string& reply);
  void socketClient1Error();

  // idftp1's events (transfer_worker.cpp). The after-login event runs on the
  // user-interface thread inside connectFTP; the progress events on the
  // thread that transfers, the worker, and reach pb1 through queued calls.
  void idftp1AfterClientLogin();
  void idftp1WorkBegin(int64_t AWorkCountMax);
  void idftp1Work(int64_t AWorkCount);
  void idftp1WorkEnd();


  // Writes the status line; from any thread (the worker's text is shown on
  // the user-interface thread).
  void SetStatus(const std::string& text);
  std::string Status() const;

  // The close request of every step: closing ends the updater.
  void CloseForm();
  // The ends that tell the application to end without closing the form
  // (and so without the relaunch).
  void TerminateApplication();
  bool ApplicationTerminated() const { return terminated_; }
  // Closing started the main program again.
  bool Relaunched() const { return relaunched_; }

  // The failure paths the servers' steps share: the status line, the
  // message, then the form closes.
  void ReportInfoExchangeFailure();
  void ReportFileServerFailure();

  // The n-th command-line parameter (1-based, as the program saw it); empty
  // when there is none.
  std::string ParamStr(size_t index) const;
  const UpdaterServices& Services() const { return services_; }

  // The timer's handler: waits for the worker, then installs every archive
  // when all of them arrived, or closes the form.
  void tmr1Timer();
  // The installation step: the main program, the backup, every archive of
  // DownloadList extracted over InstallDir (each undone when it fails), the
  // host library's verdict, then the form closes.
  void Install();
  // Installing from the start of Install until the form closes: the window
  // takes no input and the user cannot close it.
  bool Installing() const { return installing_; }

  // Closing: may refuse while the worker runs, then stops the worker and
  // starts the main program again when its window is not open.
  void FormCloseQuery(bool& CanClose);
  void FormClose();

  // Components.
  QProgressBar* pb1 = nullptr;
  QLabel* lblCurStatus = nullptr;
  QTimer* tmr1 = nullptr;
  QTcpSocket* socketClient1 = nullptr;
  ftp::TFtpClient idftp1;
  // The extraction component, set up to install archives over the
  // installation directory: directories recreated, every entry, existing
  // files (read-only ones too) replaced.
  zip::TZipExtractor uzip1;

  // The update state. TransferDone and DownloadedCount are what the worker
  // and the user-interface thread share while the worker runs; the worker
  // writes TransferDone last.
  std::string RunMode;
  platform::TStringList DownloadList;
  platform::TStringList UploadList;
  platform::TStringList RequestLines;
  std::string InstallDir;
  std::string UpdateFileDir;
  std::atomic<bool> TransferDone{false};
  std::atomic<int32_t> DownloadedCount{0};
  std::string CurrentFile;
  int32_t CurrentFileSize = 0;
  UpdateSettings Settings;
  std::unique_ptr<TWorkerThread> WorkerThread;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void PlaceWindow();

  // Steps of Install (app/installation.cpp).
  // The main program and the backup; false when the installation ends here.
  bool PrepareInstallation();
  // Every archive in list order, all of them or none; false when the run
  // failed and was put back.
  bool InstallArchives();
  void ReportUpdateFailed();
  void FinishInstallation();

  UpdaterServices services_;
  std::vector<std::string> commandLine_;
  bool terminated_ = false;
  bool closed_ = false;
  bool asking_ = false;  // FormCloseQuery is running
  bool closeRequestedWhileAsking_ = false;
  bool placed_ = false;
  bool installing_ = false;
  bool relaunched_ = false;
  // The progress bar's last position update from the worker (worker only).
  int64_t lastWorkUpdate_ = 0;
};

// The form instance (the worker reaches the form through it).
extern TformUpdate* formUpdate;

}  // namespace app
