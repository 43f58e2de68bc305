// The program entry: the run-mode check, and how each answer of the host
// library ends a run (message, relaunch or none), in process.
#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "app/entry.h"
#include "app/ui/form.h"
#include "app/ui/socket_exchange.h"
#include "app/update/transfer/ftp_file_server.h"
#include "app/update/texts.h"
#include "platform/ui_hooks.h"
#include "tests/app/app_support.h"
#include "tests/app/servers.h"
#include "tests/support/ini_sections.h"
#include "tests/support/run_command.h"

using namespace app;
using namespace app_testing;
using testing_support::IniSection;
using testing_support::WriteFile;

namespace {

// Turns the Qt string list of a data row into the vector RunUpdater takes, passing each
// parameter's UTF-8 bytes through Gbk so the program receives them as it would from its command
// line.
std::vector<std::string> Parameters(const QStringList& list) {
  std::vector<std::string> parameters;
  for (const QString& parameter : list) parameters.push_back(Gbk(parameter.toStdString()));
  return parameters;
}

// "text|caption" lines (UTF-8) of the boxes shown, for comparing at a glance.
QStringList Shown(const ScriptedMessages& messages) {
  // Builds one entry per recorded box, in the order the boxes were shown, so a test compares both
  // the texts and their sequence with a single QCOMPARE.
  QStringList shown;
  for (const ShownMessage& message : messages.shown) {
    // The text comes first and the caption second, joined by "|"; for example, a failed
    // interactive run with no host library records an empty text and gives "|" followed by the
    // caption.
    shown << QString::fromStdString(Utf8(message.text) + "|" + Utf8(message.caption));
    // Every box of these ends is the message policy's: OK, information icon,
    // owned by the application.
    if (message.flags != (platform::MB_OK | platform::MB_ICONINFORMATION) || !message.ownedByApplication)
      shown << "wrong style";
  }
  // A box with the wrong flags or owner adds an extra "wrong style" entry, so the list no longer
  // equals the expected one and the comparison fails, naming the row.
  return shown;
}

}  // namespace

// Runs the updater's entry in this process through RunUpdater with scripted services, or runs the
// built program as a child process, and checks how each run ends: exit code, message boxes, host
// library log and relaunch of the main program.
class EntryTest : public QObject {
  Q_OBJECT

 private slots:
  // Only the first parameter decides the run mode, and it must be exactly "0" or "1": a leading
  // space or zero is rejected, and a valid "1" in second place does not help.
  void WrongRunModeEndsAtOnce_data() {
    QTest::addColumn<QStringList>("parameters");
    QTest::newRow("none") << QStringList{};
    QTest::newRow("empty") << QStringList{""};
    QTest::newRow("2") << QStringList{"2"};
    QTest::newRow("space 1") << QStringList{" 1"};
    QTest::newRow("01") << QStringList{"01", "1"};
    QTest::newRow("second is 1") << QStringList{"x", "1"};
  }

  void WrongRunModeEndsAtOnce() {
    QFETCH(QStringList, parameters);
    InstallationDir install;
    install.PlaceHostLibrary();
    install.WriteVelmoraIni("mode=4\n");
    Scripted scripted;

    // Even a rejected run mode ends with exit code 0, so the caller sees no failure.
    QCOMPARE(RunUpdater(Parameters(parameters), scripted.Services()), 0);
    QVERIFY(scripted.messages->shown.empty());
    // lookedFor stays empty, so the main program is not even searched for: the run ends before any
    // relaunch step.
    QVERIFY(scripted.mainProgram->lookedFor.empty());
    QVERIFY(!std::filesystem::exists(install.Path("velmora.log")));  // the host library was not called
    // No top-level widget was created, so the form was never built.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
  }

  // The program itself. A wrong run mode ends it before Qt starts, so it
  // ends silently even where no display can be opened; a silent run needs
  // no display, and closing it starts the main program again. Its message
  // boxes are recorded through the program's test hook, never shown, so a
  // box cannot hold the run up.
  void Program_data() {
    // Parameters are pasted into a shell command line, so "' 1'" reaches the program as one
    // parameter with a leading space and "0 -x" as two parameters.
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("library");
    QTest::addColumn<bool>("relaunch");
    QTest::addColumn<QString>("says");  // in its output
    // Each expected entry is one line of the recorded messages file, as it is written there.
    QTest::addColumn<QStringList>("boxes");  // caption, text and flags
    QTest::newRow("none, no display") << "" << "xcb" << true << false << "" << QStringList{};
    QTest::newRow("2, no display") << "2" << "xcb" << true << false << "" << QStringList{};
    QTest::newRow("' 1', no display") << "' 1'" << "xcb" << true << false << "" << QStringList{};
    QTest::newRow("0, mode 4") << "0 -x" << "offscreen" << true << true << "" << QStringList{};
    QTest::newRow("0, no host library") << "0" << "offscreen" << false << false << "host library cannot be loaded"
                                        << QStringList{};
    // The host library runs in mode 4 and fails, so an interactive run shows one box and still
    // relaunches the main program.
    QTest::newRow("1, mode 4") << "1" << "offscreen" << true << true << ""
                               << QStringList{"更新失败\t获取本地信息失败\t40"};
    QTest::newRow("1, no host library") << "1" << "offscreen" << false << false << "host library cannot be loaded"
                                        << QStringList{"更新失败\t\t40"};
  }

  void Program() {
    QFETCH(QString, parameters);
    QFETCH(QString, platform);
    QFETCH(bool, library);
    QFETCH(bool, relaunch);
    QFETCH(QString, says);
    QFETCH(QStringList, boxes);
    InstallationDir install;
    if (library) install.PlaceHostLibrary();
    install.WriteVelmoraIni("mode=4\n");
    testing_support::WriteFile(install.Path("Corvane.exe"), "#!/bin/sh\ntouch started.txt\n");
    std::filesystem::permissions(install.Path("Corvane.exe"), std::filesystem::perms::owner_all);

    testing_support::CommandResult result = testing_support::RunCommand(
        "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=" + platform.toStdString() +
            " UPDATE_TEST_MESSAGES=messages.txt " + testing_support::ShellQuote(UPDATE_EXE) + " " +
            parameters.toStdString(),
        install.Dir().Path());
    QCOMPARE(result.exitCode, 0);
    // On xcb without a display, Qt would complain and abort had it started.
    bool endsBeforeQt = platform == "xcb";
    if (endsBeforeQt) QCOMPARE(QString::fromStdString(result.output), QString());
    QVERIFY2(QString::fromStdString(result.output).contains(says), result.output.c_str());
    // velmora.log appears only when the host library was called, which needs both Qt to have
    // started and the library to be present.
    QCOMPARE(std::filesystem::exists(install.Path("velmora.log")), !endsBeforeQt && library);
    QString recorded = std::filesystem::exists(install.Path("messages.txt"))
                           ? QString::fromStdString(testing_support::ReadFile(install.Path("messages.txt")))
                           : QString();
    // SkipEmptyParts drops the empty piece after the last line break; a missing file becomes an
    // empty string and so an empty list.
    QCOMPARE(recorded.split('\n', Qt::SkipEmptyParts), boxes);
    if (relaunch) QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(install.Path("started.txt")), 10000);
    else QVERIFY(!std::filesystem::exists(install.Path("started.txt")));
  }

  void RunEnds_data() {
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<bool>("library");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("relaunch");
    // The same box is expected in modes 4 and 255.
    const QString noLocalInfo = "获取本地信息失败|更新失败";
    QTest::newRow("interactive, no host library") << QStringList{"1"} << false << "" << QStringList{"|更新失败"} << false;
    QTest::newRow("silent, no host library") << QStringList{"0"} << false << "" << QStringList{} << false;
    // The "\n" in the INI value becomes a CR LF pair in the message: "a\nb" in velmora.ini is
    // shown as "a", CR LF, "b".
    QTest::newRow("interactive, mode 0") << QStringList{"1"} << true << "mode=0\nrequest=请稍后再试\\n谢谢"
                                         << QStringList{"请稍后再试\r\n谢谢|更新失败"} << false;
    QTest::newRow("interactive, no velmora.ini") << QStringList{"1"} << true << "<none>"
                                                 << QStringList{"velmora.ini is missing|更新失败"} << false;
    QTest::newRow("interactive, mode 4") << QStringList{"1"} << true << "mode=4" << QStringList{noLocalInfo} << true;
    // With "1" first, the later "0" is ignored and the run stays interactive.
    QTest::newRow("interactive, mode 255") << QStringList{"1", "0"} << true << "mode=255" << QStringList{noLocalInfo}
                                           << true;
    QTest::newRow("silent with more parameters, mode 4")
        << QStringList{"0", "1", "x"} << true << "mode=4" << QStringList{} << true;
    // Both servers refuse connections.
    QTest::newRow("mode 1, file server unreachable")
        << QStringList{"1"} << true << "mode=1" << QStringList{"连接文件服务器出错,请稍后再试！|下载失败"} << true;
    QTest::newRow("mode 3, info server unreachable") << QStringList{"1"} << true << "mode=3"
                                                << QStringList{"获取更新信息失败，请更换时间段再试！|更新失败"}
                                                << true;
  }

  void RunEnds() {
    QFETCH(QStringList, parameters);
    QFETCH(bool, library);
    QFETCH(QString, ini);
    QFETCH(QStringList, messages);
    QFETCH(bool, relaunch);
    InstallationDir install;
    if (library) install.PlaceHostLibrary();
    if (ini != "<none>") install.WriteVelmoraIni(ini.toStdString() + "\n");
    // Both the [info] and [ftp] sections point at the closed port, so any real connection is
    // refused at once instead of waiting for a timeout.
    ClosedPort closed;
    const std::string port = std::to_string(closed.Port());
    WriteFile(install.Path("update.ini"), IniSection("info", {{"port", port}}) + IniSection("ftp", {{"port", port}}));
    Scripted scripted;
    // With no main window open, a relaunch has to start the main program, so lookedFor and started
    // grow together.
    scripted.mainProgram->windowOpen = false;
    UpdaterServices services = scripted.Services();
    // The real socket exchange and FTP client replace the scripted ones, so modes 1 and 3 fail on
    // a refused connection.
    services.exchange = std::make_shared<SocketExchange>();
    services.fileServer = std::make_shared<FtpFileServer>();

    QCOMPARE(RunUpdater(Parameters(parameters), services), 0);
    QCOMPARE(Shown(*scripted.messages), messages);
    // size_t{relaunch} is 1 when a relaunch is expected and 0 otherwise.
    QCOMPARE(scripted.mainProgram->lookedFor.size(), size_t{relaunch});
    QCOMPARE(scripted.mainProgram->started.size(), size_t{relaunch});
  }

  // The window of a silent run stays hidden while the main loop runs.
  void WindowShownOnlyInInteractiveRun_data() {
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<bool>("visible");
    // Parameters after the first do not change the mode, even "-show" after "0".
    QTest::newRow("0") << QStringList{"0"} << false;
    QTest::newRow("0 with more parameters") << QStringList{"0", "1", "-show"} << false;
    QTest::newRow("1") << QStringList{"1"} << true;
    QTest::newRow("1 with more parameters") << QStringList{"1", "0"} << true;
  }

  void WindowShownOnlyInInteractiveRun() {
    QFETCH(QStringList, parameters);
    QFETCH(bool, visible);
    InstallationDir install;
    install.PlaceHostLibrary();
    install.WriteVelmoraIni("mode=2\n");
    Scripted scripted;
    scripted.mainProgram->windowOpen = true;
    std::optional<bool> seen;
    // The exchange hands the form to its caller as its events object; dynamic_cast to a reference
    // throws if it is anything else.
    scripted.exchange->then = [&seen](InfoExchangeEvents& events) {
      auto& form = dynamic_cast<TformUpdate&>(events);
      // The zero-delay timer fires only once the main loop runs, after the updater has shown or
      // kept hiding the window; CloseForm then ends the loop so that RunUpdater returns.
      QTimer::singleShot(0, &form, [&seen, &form] {
        seen = form.isVisible();
        form.Session().CloseForm();
      });
    };

    QCOMPARE(RunUpdater(Parameters(parameters), scripted.Services()), 0);
    // seen is set only if the timer fired, which proves the main loop was reached.
    QVERIFY(seen.has_value());
    QCOMPARE(*seen, visible);
    // No box shows, because closing in mode 2 with no worker running asks no question.
    QVERIFY(scripted.messages->shown.empty());
  }
};

// QTEST_MAIN supplies main, which creates the application object that these tests and RunUpdater
// share.
QTEST_MAIN(EntryTest)
#include "entry_test.moc"
