#include "app/ui/form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "app/ui/qt_text.h"
#include "app/update/texts.h"
#include "platform/encoding.h"

namespace app {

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
    : services_(std::move(services)), report_(*this, session_), session_(services_, std::move(commandLine), *this) {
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
  session_.SetStatus(texts::kStatusInitial);

  tmr1 = new QTimer(this);
  tmr1->setInterval(kTimerInterval);
  connect(tmr1, &QTimer::timeout, this, &TformUpdate::tmr1Timer);

  // The components' events come to this window's handlers.
  services_.exchange->Bind(this);
  services_.fileServer->Bind(this);

  resize(kOuterWidth, kOuterHeight);
}

TformUpdate::~TformUpdate() {
  services_.exchange->Bind(nullptr);
  services_.fileServer->Bind(nullptr);
}

void TformUpdate::FormCreate() { session_.FormCreate(); }

void TformUpdate::socketClient1Connecting() { session_.socketClient1Connecting(); }
void TformUpdate::socketClient1Connect() { session_.socketClient1Connect(); }
void TformUpdate::socketClient1Read(const std::string& reply) { session_.socketClient1Read(reply); }
void TformUpdate::socketClient1Error() { session_.socketClient1Error(); }

void TformUpdate::idftp1AfterClientLogin() { session_.idftp1AfterClientLogin(report_); }
void TformUpdate::idftp1WorkBegin(int64_t AWorkCountMax) { session_.idftp1WorkBegin(AWorkCountMax); }
void TformUpdate::idftp1Work(int64_t AWorkCount) { session_.idftp1Work(AWorkCount); }
void TformUpdate::idftp1WorkEnd() { session_.idftp1WorkEnd(); }

void TformUpdate::tmr1Timer() { session_.tmr1Timer(); }

void TformUpdate::FormCloseQuery(bool& CanClose) { session_.FormCloseQuery(CanClose); }
void TformUpdate::FormClose() { session_.FormClose(); }

void TformUpdate::ShowStatus(const std::string& text) {
  lblCurStatus->setText(ToQt(text));
  lblCurStatus->adjustSize();  // the label's width follows its text
}

std::string TformUpdate::Status() const { return platform::Utf8ToGbk(lblCurStatus->text().toStdString()); }

void TformUpdate::SetProgressMaximum(int maximum) { pb1->setMaximum(maximum); }
void TformUpdate::SetProgressPosition(int position) { pb1->setValue(position); }
void TformUpdate::FillProgress() { pb1->setValue(pb1->maximum()); }

int TformUpdate::Ask(const std::string& text, const std::string& caption, uint32_t flags, BoxOwner owner) {
  return services_.messages->Show(text, caption, flags, owner == BoxOwner::kWindow ? this : nullptr);
}

void TformUpdate::ShowWindow() {
  show();
  raise();
  activateWindow();
}

void TformUpdate::EnableWindow(bool enabled) { setEnabled(enabled); }

void TformUpdate::CloseWindow() {
  // Qt ignores a close that comes while an earlier one is being decided; it
  // is remembered instead and taken up when the question returns.
  if (deciding_) {
    closeRequestedWhileDeciding_ = true;
    return;
  }
  close();
}

void TformUpdate::EndProgram() { QCoreApplication::exit(0); }

void TformUpdate::StartTimer() { tmr1->start(); }
void TformUpdate::StopTimer() { tmr1->stop(); }

void TformUpdate::closeEvent(QCloseEvent* event) {
  // The window closes once; a later close request (a step that ends after
  // the user closed the window) finds nothing left to do.
  if (closed_) {
    event->accept();
    return;
  }
  // The user cannot close the window while the archives are installed; the
  // installation step closes it when it is done.
  if (session_.Installing()) {
    event->ignore();
    return;
  }
  // A step that ends while the question is open (the worker finished
  // meanwhile) asks for the close again; that request is checked once the
  // question has been answered, so that it is not lost on a Cancel.
  bool canClose = false;
  do {
    closeRequestedWhileDeciding_ = false;
    canClose = true;
    deciding_ = true;
    FormCloseQuery(canClose);
    deciding_ = false;
  } while (!canClose && closeRequestedWhileDeciding_);
  if (!canClose) {
    event->ignore();
    return;
  }
  closed_ = true;
  FormClose();
  event->accept();
  session_.TerminateApplication();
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
