// Closing the updater's window: the question while the worker runs, the
// worker's stop, and the relaunch of the product's main program.
#include <QCloseEvent>
#include <QTimer>

#include "app/form.h"
#include "app/texts.h"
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

void TformUpdate::closeEvent(QCloseEvent* event) {
  // The window closes once; a later close request (a step that ends after
  // the user closed the window) finds nothing left to do.
  if (closed_) {
    event->accept();
    return;
  }
  // The user cannot close the window while the archives are installed; the
  // installation step closes it when it is done.
  if (installing_) {
    event->ignore();
    return;
  }
  // A step that ends while the question is open (the worker finished
  // meanwhile) asks for the close again; that request is checked once the
  // question has been answered, so that it is not lost on a Cancel.
  bool canClose = false;
  do {
    closeRequestedWhileAsking_ = false;
    canClose = true;
    asking_ = true;
    FormCloseQuery(canClose);
    asking_ = false;
  } while (!canClose && closeRequestedWhileAsking_);
  if (!canClose) {
    event->ignore();
    return;
  }
  closed_ = true;
  FormClose();
  event->accept();
  TerminateApplication();
}

void TformUpdate::FormCloseQuery(bool& CanClose) {
  if (TransferDone || RunMode != "1") return;
  if (WorkerThread) WorkerThread->Pause();
  int answer = services_.messages->Show(texts::kMsgConfirmQuit, texts::kCaptionQuitUpdate,
                                        platform::MB_OKCANCEL | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2,
                                        this);
  if (answer == platform::IDOK) return;  // the worker stays paused until FormClose stops it
  if (WorkerThread) WorkerThread->Resume();
  CanClose = false;
}

void TformUpdate::FormClose() {
  if (WorkerThread) {
    // The current transfer is not finished. The worker is waited for, so
    // that it never reads the lists released below; a stop breaks its
    // blocked reads, so it returns at once.
    WorkerThread->Stop();
    WorkerThread->Join();
  }
  // No installation tick may run on the released state.
  tmr1->stop();
  DownloadList.Clear();
  UploadList.Clear();
  RequestLines.Clear();

  if (!services_.mainProgram->WindowOpen(texts::kMainWindowTitle)) {
    std::string directory = platform::GetCurrentDir();
    std::string program =
        platform::FindFileIgnoringCase(directory, kMainProgramFile).value_or(directory + "\\" + kMainProgramFile);
    relaunched_ = true;
    services_.mainProgram->Start(program);
  }
}

}  // namespace app
