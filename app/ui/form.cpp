#include "app/form.h"

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QScreen>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <system_error>

#include "app/host_library.h"
#include "app/installation_paths.h"
#include "app/run_installation.h"
#include "app/qt_text.h"
#include "app/request_lines.h"
#include "app/texts.h"
#include "app/update_log.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"

namespace app {

TformUpdate* formUpdate = nullptr;

namespace {

// The window as designed: outer size, and where the two controls sit.
constexpr int kOuterWidth = 563;
constexpr int kOuterHeight = 150;
constexpr QRect kProgressBarRect(8, 24, 532, 25);
constexpr QPoint kStatusPosition(8, 72);
constexpr int kFontPixels = 14;
constexpr int kTimerInterval = 500;

QFont WindowFont() {
  QFont font;
  // "宋体" is not on Linux; the next names are the Latin name of the same
  // font and the CJK font the project installs.
  font.setFamilies({ToQt(texts::kFontName), "SimSun", "WenQuanYi Micro Hei"});
  font.setPixelSize(kFontPixels);
  return font;
}

}  // namespace

TformUpdate::TformUpdate(UpdaterServices services, std::vector<std::string> commandLine)
    : services_(std::move(services)), commandLine_(std::move(commandLine)) {
  setWindowTitle(ToQt(texts::kFormCaption));
  // System menu, close box and minimise button; no maximise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(WindowFont());
  setForegroundRole(QPalette::WindowText);

  pb1 = new QProgressBar(this);
  pb1->setGeometry(kProgressBarRect);
  pb1->setRange(0, 100);
  pb1->setValue(0);
  pb1->setTextVisible(false);

  lblCurStatus = new QLabel(this);
  lblCurStatus->setTextFormat(Qt::PlainText);
  lblCurStatus->move(kStatusPosition);
  SetStatus(texts::kStatusInitial);

  tmr1 = new QTimer(this);
  tmr1->setInterval(kTimerInterval);
  connect(tmr1, &QTimer::timeout, this, &TformUpdate::tmr1Timer);

  socketClient1 = new QTcpSocket(this);

  SetUpForInstallation(uzip1);
  uzip1.Loaded();

  resize(kOuterWidth, kOuterHeight);
}

TformUpdate::~TformUpdate() {
  // The worker reaches the form through formUpdate: it ends before the form.
  WorkerThread.reset();
  if (formUpdate == this) formUpdate = nullptr;
}

void TformUpdate::FormCreate() {
  RunMode = ParamStr(1);
  std::string currentDir = platform::GetCurrentDir();

  UpdatePlan plan;
  {
    HostLibrary library(services_.hostLibraryPath(currentDir));
    plan = library.beforeUpdate();
  }

  if (plan.mode == 0) {
    // The host library's own text is the message; the close handlers do not
    // run, so the main program is not started again.
    ReportFailure("the host library gives no update (mode 0): " + update_log::Shown(plan.requestText));
    showDialgOrnot(plan.requestText, texts::kCaptionUpdateFailed);
    TerminateApplication();
    return;
  }

  TransferDone = true;
  DownloadList.Clear();
  UploadList.Clear();
  RequestLines.Clear();
  InstallDir = InstallDirOf(currentDir);
  UpdateFileDir = UpdateFileDirOf(InstallDir);
  Settings = LoadSettings(InstallDir);

  switch (plan.mode) {
    case 1:
      UploadList.SetText(plan.uploadText);
      try {
        connectFTP();
      } catch (const std::exception& error) {
        // Whatever went wrong, the user is told the same: the file server
        // cannot be reached. The reason goes to standard error and the log.
        ReportFailure(error.what());
        ReportFileServerFailure();
      }
      break;
    case 3:
      UploadList.SetText(plan.uploadText);
      [[fallthrough]];
    case 2:
      RequestLines = BuildRequestLines(Settings.token, plan.requestText);
      services_.exchange->Open(*this);
      break;
    default:
      showDialgOrnot(texts::kMsgNoLocalInfo, texts::kCaptionUpdateFailed);
      CloseForm();
      break;
  }
}

void TformUpdate::showDialgOrnot(const std::string& text, const std::string& caption) {
  if (RunMode != "1") return;
  services_.messages->Show(text, caption, platform::MB_OK | platform::MB_ICONINFORMATION, nullptr);
}

void TformUpdate::connectFTP() { services_.fileServer->Connect(*this); }

bool TformUpdate::StartWorker(TWorkerThread::Job job, bool paused) {
  try {
    WorkerThread = std::make_unique<TWorkerThread>(std::move(job), paused);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void TformUpdate::SetStatus(const std::string& text) {
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this, text] { SetStatus(text); }, Qt::QueuedConnection);
    return;
  }
  lblCurStatus->setText(ToQt(text));
  lblCurStatus->adjustSize();  // the label's width follows its text
  // Each status line also goes to standard output, so that a run started
  // from a terminal (the demo, a silent run) shows how far it got.
  std::printf("status: %s\n", platform::GbkToUtf8(text).c_str());
  std::fflush(stdout);
}

std::string TformUpdate::Status() const {
  return platform::Utf8ToGbk(lblCurStatus->text().toStdString());
}

void TformUpdate::CloseForm() {
  // Qt ignores a close that comes while an earlier one is being decided; it
  // is remembered instead and taken up when the question returns.
  if (asking_) {
    closeRequestedWhileAsking_ = true;
    return;
  }
  close();
}

void TformUpdate::TerminateApplication() {
  terminated_ = true;
  // Before the main loop runs this does nothing; the entry looks at the flag.
  QCoreApplication::exit(0);
}

void TformUpdate::ReportInfoExchangeFailure() {
  SetStatus(texts::kStatusInfoFailed);
  showDialgOrnot(texts::kMsgInfoFailed, texts::kCaptionUpdateFailed);
  CloseForm();
}

void TformUpdate::ReportFileServerFailure() {
  SetStatus(texts::kStatusInfoFailed);
  showDialgOrnot(texts::kMsgFileServerFailed, texts::kCaptionDownloadFailed);
  CloseForm();
}

std::string TformUpdate::ParamStr(size_t index) const {
  return index >= 1 && index <= commandLine_.size() ? commandLine_[index - 1] : std::string();
}

void TformUpdate::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!placed_) PlaceWindow();
}

void TformUpdate::PlaceWindow() {
  placed_ = true;
  // The designed size is the outer size; the window manager's frame, where
  // known, comes off the client area.
  QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  resize(kOuterWidth - frame.left() - frame.right(), kOuterHeight - frame.top() - frame.bottom());
  if (QScreen* desktop = screen()) {
    QRect area = desktop->availableGeometry();
    move(area.x() + (area.width() - kOuterWidth) / 2, area.y() + (area.height() - kOuterHeight) / 2);
  }
}

}  // namespace app
