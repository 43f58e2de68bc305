#include "app/transfer_worker.h"

#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>

#include "app/archive_download.h"
#include "app/form.h"
#include "app/host_library.h"
#include "app/signature_fetch.h"
#include "app/texts.h"
#include "app/transfer_names.h"
#include "app/update_log.h"
#include "platform/paths.h"
#include "platform/printable.h"
#include "platform/ui_hooks.h"

namespace app {

namespace {

// The progress bar moves at most this often (20 times a second).
constexpr auto kWorkInterval = std::chrono::milliseconds(50);
constexpr char kDownloadDir[] = "/download/";

int ToBar(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX)); }

// The time one transfer takes, for the log.
class Stopwatch {
 public:
  double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A message box on the user-interface thread that the worker waits for;
// false when the worker was stopped meanwhile (the box is then not shown, or
// no longer waited for).
bool TellAndWait(TformUpdate& form, WorkerControl& control, const std::string& text, const std::string& caption,
                 uint32_t flags) {
  auto acknowledged = std::make_shared<std::atomic<bool>>(false);
  QMetaObject::invokeMethod(
      &form,
      [&form, &control, acknowledged, text, caption, flags] {
        if (!control.StopRequested()) form.Services().messages->Show(text, caption, flags, nullptr);
        *acknowledged = true;
        control.Wake();
      },
      Qt::QueuedConnection);
  return control.WaitFor([acknowledged] { return acknowledged->load(); });
}

// One run of the worker's algorithm.
class Transfer {
 public:
  Transfer(TformUpdate& form, WorkerControl& control)
      : form_(form),
        control_(control),
        ftp_(form.idftp1),
        total_(form.UploadList.Count() + form.DownloadList.Count()) {}

  // False when an archive is missing on the server (the connection then
  // stays open).
  bool Run() {
    UploadAll();
    ReportUploads();
    ftp_.ChangeDir(kDownloadDir);
    std::vector<std::string> listing = ftp_.List();
    if (!ArchivesListed(listing)) return false;
    DownloadAll();
    ftp_.Disconnect();
    return true;
  }

 private:
  // The status line, CurrentFile and CurrentFileSize before a transfer. A
  // size the server cannot tell (or 0) becomes 1, so the bar only moves at
  // the end. Returns the server's size, -1 when it gave no number.
  int64_t Begin(int number, const std::string& name) {
    Checkpoint();
    form_.SetStatus(texts::TransferStatus(number, total_));
    form_.CurrentFile = name;
    int64_t size = ftp_.Size(name);
    form_.CurrentFileSize = static_cast<int32_t>(std::clamp<int64_t>(size, 1, INT32_MAX));
    return size;
  }

  // A name that is absolute or leads outside the installation is neither
  // read nor sent; the others go on.
  void UploadAll() {
    for (int i = 0; i < form_.UploadList.Count(); ++i) {
      const std::string& name = form_.UploadList[i];
      if (std::string refusal = UploadRefusal(name, form_.InstallDir); !refusal.empty()) {
        update_log::Say("upload", "the upload \"" + update_log::Shown(name) + "\" is refused: " + refusal);
        continue;
      }
      Begin(i + 1, name);
      Stopwatch watch;
      int64_t sent = ftp_.Upload(platform::ToOsPath(name), name);
      update_log::Write("upload", update_log::TransferDetails(name, sent, 0, watch.Seconds()));
    }
  }

  void ReportUploads() {
    HostLibrary library(form_.Services().hostLibraryPath(form_.InstallDir));
    Step([&] { library.uploadsuc(form_.UploadList.Text()); });
  }

  bool ArchivesListed(const std::vector<std::string>& listing) {
    for (const std::string& name : form_.DownloadList) {
      if (ListingHas(listing, name) && IsPlainFileName(name) && SignatureListed(listing, name)) continue;
      ReportFailure("the archive \"" + update_log::Shown(name) + "\"" + (Signed() ? " or its signature" : "") +
                    " is not on the file server, or its name is refused");
      if (form_.ParamStr(1) == "1")
        TellAndWait(form_, control_, texts::kMsgFileServerIncomplete, texts::kApplicationTitle, platform::MB_OK);
      return false;
    }
    return true;
  }

  // With a public key, every archive comes with its signature, and no
  // archive may bear a signature's name.
  bool Signed() const { return !form_.Settings.publicKey.empty(); }
  bool SignatureListed(const std::vector<std::string>& listing, const std::string& name) const {
    return !Signed() || (!IsSignatureName(name) && ListingHas(listing, SignatureNameOf(name)));
  }

  // Right after its archive; it counts in neither the status line's
  // numbers, DownloadedCount nor downloadsuc, and the bar stays where the
  // archive left it.
  void FetchSignatureOf(const std::string& name) {
    Checkpoint();
    form_.CurrentFile.clear();
    form_.CurrentFileSize = 0;
    FetchSignature(ftp_, control_, form_.UpdateFileDir, name);
  }

  void DownloadAll() {
    HostLibrary library(form_.Services().hostLibraryPath(form_.InstallDir));
    int uploads = form_.UploadList.Count();
    for (int i = 0; i < form_.DownloadList.Count(); ++i) {
      const std::string& name = form_.DownloadList[i];
      int64_t size = Begin(uploads + i + 1, name);
      Stopwatch watch;
      ftp::Received received = DownloadArchive(ftp_, name, form_.UpdateFileDir, size, control_);
      update_log::Write("download",
                        update_log::TransferDetails(name, received.bytes, received.restartedAt, watch.Seconds()));
      if (Signed()) FetchSignatureOf(name);
      ++form_.DownloadedCount;
      Step([&] { library.downloadsuc(ArchiveStem(name)); });
    }
  }

  void Checkpoint() {
    if (!control_.Checkpoint()) throw ftp::EFtpStopped("the transfer was stopped");
  }
  void Step(const std::function<void()>& step) {
    if (!control_.RunUnlessStopped(step)) throw ftp::EFtpStopped("the transfer was stopped");
  }

  TformUpdate& form_;
  WorkerControl& control_;
  ftp::TFtpClient& ftp_;
  int total_;
};

}  // namespace

void FtpFileServer::Connect(TformUpdate& form) {
  form.SetStatus(texts::kStatusConnectingFileServer);
  ftp::Account account{form.Settings.ftpHost, form.Settings.ftpPort, form.Settings.ftpUser,
                       form.Settings.ftpPassword, form.Settings.ftpTimeoutSeconds};
  // Server and user name go to the log, never the password.
  const std::string server = update_log::Shown(account.host) + ":" + std::to_string(account.port);
  update_log::Write("connect", "server " + server + ", user " + update_log::Shown(account.user));
  try {
    form.idftp1.Connect(account, [&form, &server, &account] {
      update_log::Write("login", "server " + server + ", user " + update_log::Shown(account.user));
      form.idftp1AfterClientLogin();
    });
  } catch (...) {
    form.idftp1.Disconnect();
    throw;
  }
  // The connection is the worker's from here on.
  if (form.WorkerThread) form.WorkerThread->Resume();
}

void transferWorker(WorkerControl& control) {
  TformUpdate& form = *formUpdate;
  // Parked here until connectFTP has returned.
  if (!control.Checkpoint()) return;
  form.TransferDone = false;
  QMetaObject::invokeMethod(
      &form,
      [&form, &control] {
        if (!control.StopRequested()) form.tmr1->start();
      },
      Qt::QueuedConnection);
  form.DownloadedCount = 0;

  ftp::TFtpClient& ftp = form.idftp1;
  control.SetShutdownAction([&ftp] { ftp.Shutdown(); });
  ftp.SetCheckpoint([&control] { return control.Checkpoint(); });
  ftp.SetProgress({[&form](int64_t max) { form.idftp1WorkBegin(max); },
                   [&form](int64_t count) { form.idftp1Work(count); }, [&form] { form.idftp1WorkEnd(); }});
  try {
    Transfer(form, control).Run();
  } catch (const std::exception& error) {
    if (!control.StopRequested()) {
      ReportFailure(std::string("the file-server transfer failed: ") + error.what());
      if (form.RunMode == "1")
        TellAndWait(form, control, texts::kMsgFileServerFailed, texts::kCaptionDownloadFailed,
                    platform::MB_OK | platform::MB_ICONINFORMATION);
    }
  }
  control.ClearShutdownAction();
  form.TransferDone = true;
}

void TformUpdate::idftp1AfterClientLogin() {
  if (StartWorker(transferWorker, true)) return;
  // Owned by the window, shown in every run, with the system's caption.
  services_.messages->Show(texts::kMsgThreadFailed, std::string(), platform::MB_OK, this);
  CloseForm();
}

void TformUpdate::idftp1WorkBegin(int64_t AWorkCountMax) {
  int maximum = -1;
  if (AWorkCountMax > 0)
    maximum = ToBar(AWorkCountMax);
  else if (!CurrentFile.empty())
    maximum = CurrentFileSize;
  lastWorkUpdate_ = 0;
  if (maximum < 0) return;
  QMetaObject::invokeMethod(pb1, [bar = pb1, maximum] { bar->setMaximum(maximum); }, Qt::QueuedConnection);
}

void TformUpdate::idftp1Work(int64_t AWorkCount) {
  if (CurrentFileSize <= 1) return;
  int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
  if (lastWorkUpdate_ != 0 && now - lastWorkUpdate_ < std::chrono::nanoseconds(kWorkInterval).count()) return;
  lastWorkUpdate_ = now;
  QMetaObject::invokeMethod(pb1, [bar = pb1, position = ToBar(AWorkCount)] { bar->setValue(position); },
                            Qt::QueuedConnection);
}

void TformUpdate::idftp1WorkEnd() {
  if (CurrentFile.empty()) return;
  QMetaObject::invokeMethod(pb1, [bar = pb1] { bar->setValue(bar->maximum()); }, Qt::QueuedConnection);
}

}  // namespace app
