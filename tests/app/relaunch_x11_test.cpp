// The relaunch looks for the main program's window on a real X server
// (Xvfb) and starts the program only when no window titled "砚溪" is open.
#include <QtTest>
#include <memory>

#include "app/ui/form.h"
#include "app/update/texts.h"
#include "tests/app/app_support.h"
#include "tests/app/x_display.h"

using namespace app;
using namespace app_testing;

// Checks that the relaunch starts the main program only when no window of the main title is open
// on a virtual X display. If the display does not start, the whole case is skipped, and it is torn
// down after the last row. Each row may first create a real X window, with its title set through
// _NET_WM_NAME or WM_NAME. It then places the host library and an INI with mode=4, and runs
// TformUpdate's FormCreate with scripted services. The lookup must have asked only for
// kMainWindowTitle. A start is recorded once only for rows with a different title or no window at
// all.
class RelaunchX11Test : public QObject {
  Q_OBJECT

  std::unique_ptr<VirtualDisplay> display_;

 private slots:
  void initTestCase() {
    display_ = std::make_unique<VirtualDisplay>();
    if (!display_->Started()) QSKIP("Xvfb is not installed or did not start: the X11 window lookup is not tested");
  }

  void cleanupTestCase() { display_.reset(); }

  void RelaunchOnlyWithoutWindow_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("property");
    QTest::addColumn<bool>("started");
    QTest::newRow("_NET_WM_NAME 砚溪") << "砚溪" << int(XWindow::TitleProperty::NetWmName) << false;
    QTest::newRow("WM_NAME 砚溪") << "砚溪" << int(XWindow::TitleProperty::WmName) << false;
    QTest::newRow("another title") << "砚溪软件更新" << int(XWindow::TitleProperty::NetWmName) << true;
    QTest::newRow("no window") << QString() << 0 << true;
  }

  void RelaunchOnlyWithoutWindow() {
    QFETCH(QString, title);
    QFETCH(int, property);
    QFETCH(bool, started);
    std::unique_ptr<XWindow> window;
    if (!title.isEmpty()) {
      window = std::make_unique<XWindow>(title.toStdString(), XWindow::TitleProperty(property));
      QVERIFY(window->Created());
    }
    InstallationDir install;
    install.PlaceHostLibrary();
    install.WriteVelmoraIni("mode=4\n");
    Scripted scripted;  // the real window lookup; the start is only recorded
    TformUpdate form(scripted.Services(), {"0"});
    form.FormCreate();
    QCOMPARE(scripted.mainProgram->lookedFor, std::vector<std::string>{texts::kMainWindowTitle});
    QCOMPARE(scripted.mainProgram->started.size(), size_t{started});
  }
};

QTEST_MAIN(RelaunchX11Test)
#include "relaunch_x11_test.moc"
