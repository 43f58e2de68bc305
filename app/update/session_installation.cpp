// The installation step: on the ticks of tmr1, once the worker has ended,
// the downloaded archives are installed over the installation directory.
//
// With a public key in update.ini, every archive's signature is checked
// first (app/update/install/run_verification.h); one that fails refuses the whole run
// before anything happens, reported as an installation that failed.
//
// The archives of a run install together or not at all (app/update/install/run_installation.h):
// an archive that cannot be opened, data that end early, a full disk or any
// entry that does not pass puts back everything the run changed, the update
// is reported as failed without afterUpdate, and the window closes as
// after any other failure.
#include "app/update/host_library.h"
#include "app/update/install/run_installation.h"
#include "app/update/install/run_verification.h"
#include "app/update/texts.h"
#include "app/update/update_log.h"
#include "app/update/update_session.h"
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

void UpdateSession::tmr1Timer() {
  // While the quit question is open, its answer comes first: OK closes the
  // window, Cancel lets a later tick install.
  if (asking_ || installing_) return;
  if (!state_.TransferDone) return;
  if (state_.DownloadedCount != 0 && state_.DownloadedCount == state_.DownloadList.Count()) {
    Install();
    return;
  }
  CloseForm();  // the worker ended early, or there was nothing to download
}

void UpdateSession::Install() {
  view_.StopTimer();
  SetStatus(texts::kStatusInstalling);
  // The engine lets the main loop run while it extracts: no input and no
  // user close may start anything else meanwhile.
  installing_ = true;
  view_.EnableWindow(false);
  // Before anything with a side effect: the question, ending the main
  // program, the backup, the first extraction.
  const std::vector<std::string> archives(state_.DownloadList.begin(), state_.DownloadList.end());
  TRunVerification signatures(state_.Settings.publicKey, state_.UpdateFileDir);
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
      HostLibrary library(services_.hostLibraryPath(state_.InstallDir));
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

bool UpdateSession::PrepareInstallation() {
  int32_t backup = 0;
  {
    // One loading for the question and the backup.
    HostLibrary library(services_.hostLibraryPath(state_.InstallDir));
    if (services_.mainProgram->Running(kMainProgramExecutable) &&
        library.getSysparameter(kRebootParameter) == kRebootRequired) {
      if (state_.RunMode == "0") {
        int answer = view_.Ask(texts::kMsgQuitToInstall, texts::kCaptionProgramExit,
                               platform::MB_YESNO | platform::MB_ICONQUESTION, BoxOwner::kApplication);
        if (answer != platform::IDYES) {
          // Nothing installed; the archives stay for the next run.
          FinishInstallation();
          return false;
        }
      }
      services_.mainProgram->Terminate(kMainProgramExecutable);
      // The rest of the update is an interactive run, messages included.
      state_.RunMode = "1";
      view_.ShowWindow();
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

bool UpdateSession::InstallArchives() {
  TRunInstallation run(uzip1_, state_.InstallDir, state_.UpdateFileDir);
  // Decided now: a silent run may have turned interactive above.
  run.silent = state_.RunMode != "1";
  return run.Install({state_.DownloadList.begin(), state_.DownloadList.end()});
}

void UpdateSession::ReportUpdateFailed() {
  SetStatus(texts::kStatusUpdateFailed);
  showDialgOrnot(texts::kMsgUpdateFailed, texts::kCaptionUpdateFailed);
}

void UpdateSession::FinishInstallation() {
  view_.EnableWindow(true);
  installing_ = false;
  CloseForm();
}

}  // namespace app
