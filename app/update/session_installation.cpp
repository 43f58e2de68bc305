// The installation step: on the ticks of tmr1, once the worker has ended,
// the downloaded archives are installed over the installation directory.
//
// With a public key in update.ini, every archive's signature is checked
// first (app/run_verification.h); one that fails refuses the whole run
// before anything happens, reported as an installation that failed.
//
// The archives of a run install together or not at all (app/run_installation.h):
// an archive that cannot be opened, data that end early, a full disk or any
// entry that does not pass puts back everything the run changed, the update
// is reported as failed without afterUpdate, and the form closes as after
// any other failure.
#include <QTimer>

#include "app/form.h"
#include "app/host_library.h"
#include "app/run_installation.h"
#include "app/run_verification.h"
#include "app/texts.h"
#include "app/update_log.h"
#include "platform/ui_hooks.h"

namespace app {

namespace {

// The main program as the process list shows it.
constexpr char kMainProgramExecutable[] = "Corvane.exe";
// getSysparameter's parameter, and the one answer that means the main
// program must not run while installing (exact, letter case included).
constexpr char kRebootParameter[] = "reboot";
constexpr char kRebootRequired[] = "yes";
constexpr int32_t kExportBackup = 0;
constexpr int32_t kBackupSucceeded = 1;

}  // namespace

void TformUpdate::tmr1Timer() {
  // While the quit question is open, its answer comes first: OK closes the
  // form, Cancel lets a later tick install.
  if (asking_ || installing_) return;
  if (!TransferDone) return;
  if (DownloadedCount != 0 && DownloadedCount == DownloadList.Count()) {
    Install();
    return;
  }
  CloseForm();  // the worker ended early, or there was nothing to download
}

void TformUpdate::Install() {
  tmr1->stop();
  SetStatus(texts::kStatusInstalling);
  // The engine lets the main loop run while it extracts: no input and no
  // user close may start anything else meanwhile.
  installing_ = true;
  setEnabled(false);
  // Before anything with a side effect: the question, ending the main
  // program, the backup, the first extraction.
  const std::vector<std::string> archives(DownloadList.begin(), DownloadList.end());
  TRunVerification signatures(Settings.publicKey, UpdateFileDir);
  if (!signatures.Verify(archives)) {
    ReportUpdateFailed();
    FinishInstallation();
    return;
  }
  if (!PrepareInstallation()) return;

  if (InstallArchives()) {
    signatures.Installed(archives);
    bool updated = false;
    {
      HostLibrary library(services_.hostLibraryPath(InstallDir));
      updated = library.afterUpdate();
    }
    if (updated) {
      SetStatus(texts::kStatusUpdated);
      showDialgOrnot(texts::kMsgUpdated, texts::kCaptionUpdated);
    } else {
      ReportFailure("the host library's afterUpdate reported a failure");
      ReportUpdateFailed();
    }
  } else {
    ReportUpdateFailed();
  }
  FinishInstallation();
}

bool TformUpdate::PrepareInstallation() {
  int32_t backup = 0;
  {
    // One loading for the question and the backup.
    HostLibrary library(services_.hostLibraryPath(InstallDir));
    if (services_.mainProgram->Running(kMainProgramExecutable) &&
        library.getSysparameter(kRebootParameter) == kRebootRequired) {
      if (RunMode == "0") {
        int answer = services_.messages->Show(texts::kMsgQuitToInstall, texts::kCaptionProgramExit,
                                              platform::MB_YESNO | platform::MB_ICONQUESTION, nullptr);
        if (answer != platform::IDYES) {
          // Nothing installed; the archives stay for the next run.
          FinishInstallation();
          return false;
        }
      }
      services_.mainProgram->Terminate(kMainProgramExecutable);
      // The rest of the update is an interactive run, messages included.
      RunMode = "1";
      show();
      raise();
      activateWindow();
    }
    backup = library.imp_or_exp(kExportBackup);
  }
  if (backup != kBackupSucceeded) {
    ReportFailure("the host library's backup (imp_or_exp) failed with " + std::to_string(backup));
    showDialgOrnot(texts::kMsgBackupFailed, texts::kCaptionUpdateFailed);
    // Ends without closing the form: no relaunch, nothing installed.
    TerminateApplication();
    return false;
  }
  return true;
}

bool TformUpdate::InstallArchives() {
  TRunInstallation run(uzip1, InstallDir, UpdateFileDir);
  // Decided now: a silent run may have turned interactive above.
  run.silent = RunMode != "1";
  return run.Install({DownloadList.begin(), DownloadList.end()});
}

void TformUpdate::ReportUpdateFailed() {
  SetStatus(texts::kStatusUpdateFailed);
  showDialgOrnot(texts::kMsgUpdateFailed, texts::kCaptionUpdateFailed);
}

void TformUpdate::FinishInstallation() {
  setEnabled(true);
  installing_ = false;
  CloseForm();
}

}  // namespace app
