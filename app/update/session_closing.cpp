// Closing the updater's window: the question while the worker runs, the
// worker's stop, and the relaunch of the product's main program.
#include "app/update/texts.h"
#include "app/update/update_session.h"
#include "platform/desktop/programs.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"

namespace app {

namespace {

// The main program's file as the product names it. Linux names are
// case-sensitive and the program is installed as "Corvane.exe", so the file
// is looked up ignoring case.
constexpr char kMainProgramFile[] = "corvane.exe";

}  // namespace

void UpdateSession::FormCloseQuery(bool& CanClose) {
  if (state_.TransferDone || state_.RunMode != "1") return;
  if (worker_) worker_->Pause();
  asking_ = true;
  int answer = view_.Ask(texts::kMsgConfirmQuit, texts::kCaptionQuitUpdate,
                         platform::MB_OKCANCEL | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2,
                         BoxOwner::kWindow);
  asking_ = false;
  if (answer == platform::IDOK) return;  // the worker stays paused until FormClose stops it
  if (worker_) worker_->Resume();
  CanClose = false;
}

void UpdateSession::FormClose() {
  if (worker_) {
    // The current transfer is not finished. The worker is waited for, so
    // that it never reports to what is released below; a stop breaks its
    // blocked reads, so it returns at once.
    worker_->Stop();
    worker_->Join();
  }
  // No installation tick may run on the released state.
  view_.StopTimer();
  state_.DownloadList.Clear();
  state_.UploadList.Clear();
  state_.RequestLines.Clear();

  if (!services_.mainProgram->WindowOpen(texts::kMainWindowTitle)) {
    std::string directory = platform::GetCurrentDir();
    std::string program =
        platform::FindFileIgnoringCase(directory, kMainProgramFile).value_or(directory + "\\" + kMainProgramFile);
    relaunched_ = true;
    services_.mainProgram->Start(program);
  }
}

}  // namespace app
