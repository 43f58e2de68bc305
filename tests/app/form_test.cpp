// The form: its window, the update state FormCreate sets up for each course
// of work, the request lines, the settings, and a picture of the window.
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "app/ui/form.h"
#include "app/update/transfer/ftp_file_server.h"
#include "app/update/request_lines.h"
#include "app/update/texts.h"
#include "platform/paths.h"
#include "tests/app/app_support.h"
#include "tests/app/servers.h"
#include "tests/support/ini_sections.h"

using namespace app;
using namespace app_testing;
using testing_support::WriteFile;

namespace {

// Converts each line to UTF-8 for a readable QCOMPARE failure; an empty line stays an empty entry.
QStringList Lines(const platform::TStringList& list) {
  QStringList lines;
  for (const std::string& line : list) lines << QString::fromStdString(Utf8(line));
  return lines;
}

}  // namespace

class FormTest : public QObject {
  Q_OBJECT

 private slots:
  void StateAfterFormCreate_data() {
    // For each mode, the expected upload list, request lines, calls to open the exchange and
    // connect to the file server, and status text right after FormCreate.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("uploads");
    QTest::addColumn<QStringList>("request");
    QTest::addColumn<int>("exchangeOpened");
    QTest::addColumn<int>("fileServerConnected");
    QTest::addColumn<QString>("status");
    const QStringList uploads{"a.txt", "数据\\b.dat"};
    // The token from update.ini comes first, then the request text of velmora.ini. An empty line
    // inside is kept, while trailing spaces and trailing empty lines are dropped: the written
    // "第一行\n\n第二行  \n\n" gives the three lines after the token.
    const QStringList request{"TOKEN-1234567890A", "第一行", "", "第二行"};
    // Mode 1 only uploads, so it connects to the file server and never opens the exchange; modes 2
    // and 3 open the exchange first and leave the file server for later.
    QTest::newRow("1 upload only") << 1 << uploads << QStringList{} << 0 << 1
                                   << QString::fromStdString(Utf8(texts::kStatusConnectingFileServer));
    QTest::newRow("2 download and install") << 2 << QStringList{} << request << 1 << 0
                                             << QString::fromStdString(Utf8(texts::kStatusInitial));
    // Mode 3 keeps the upload list and also builds the request lines.
    QTest::newRow("3 both") << 3 << uploads << request << 1 << 0 << QString::fromStdString(Utf8(texts::kStatusInitial));
  }

  void StateAfterFormCreate() {
    QFETCH(int, mode);
    QFETCH(QStringList, uploads);
    QFETCH(QStringList, request);
    QFETCH(int, exchangeOpened);
    QFETCH(int, fileServerConnected);
    QFETCH(QString, status);
    InstallationDir install;
    install.PlaceHostLibrary();
    // The same velmora.ini is written for each mode, so the row alone decides which lists are
    // filled.
    install.WriteVelmoraIni("mode=" + std::to_string(mode) +
                            "\nrequest=第一行\\n\\n第二行  \\n\\n\nupload=a.txt;数据\\b.dat\n");
    WriteFile(install.Path("update.ini"), "[info]\ntoken=TOKEN-1234567890A\n");
    Scripted scripted;
    TformUpdate form(scripted.Services(), {"1"});
    form.FormCreate();
    const UpdateState& state = form.Session().State();

    QCOMPARE(state.RunMode, std::string("1"));
    // TransferDone is true before any worker has started.
    QVERIFY(state.TransferDone);
    QCOMPARE(Lines(state.UploadList), uploads);
    QCOMPARE(Lines(state.RequestLines), request);
    QCOMPARE(state.DownloadList.Count(), 0);
    // InstallDir is the internal form of the installation directory plus a trailing backslash;
    // UpdateFileDir appends "updatefile\" to it.
    QCOMPARE(state.InstallDir, install.Dir().Internal() + "\\");
    QCOMPARE(state.UpdateFileDir, install.Dir().Internal() + "\\updatefile\\");
    QCOMPARE(state.DownloadedCount.load(), 0);
    QCOMPARE(state.CurrentFile, std::string());
    QCOMPARE(state.CurrentFileSize, 0);
    QVERIFY(!form.Session().Worker());
    // The 500 ms timer is set up but not started by FormCreate.
    QVERIFY(!form.tmr1->isActive());
    QCOMPARE(form.tmr1->interval(), 500);
    QCOMPARE(scripted.exchange->opened, exchangeOpened);
    QCOMPARE(scripted.fileServer->connected, fileServerConnected);
    QVERIFY(scripted.messages->shown.empty());
    QVERIFY(!form.Session().ApplicationTerminated());
    // Connecting to the file server says so on the status line.
    QCOMPARE(QString::fromStdString(Utf8(form.Status())), status);
  }

  // "\" as the current directory: InstallDir ends in two backslashes, and
  // the paths built from it are used as they are.
  void RootAsInstallationDir() {
    // The internal form of "/" is a single backslash, and appending one more gives the "\\"
    // checked below.
    CurrentDirectory root("/");
    Scripted scripted;
    UpdaterServices services = scripted.Services();
    // The host library path is replaced with PARTIAL_DLL for any name asked for; the request lines
    // below come from this run.
    services.hostLibraryPath = [](const std::string&) { return platform::FromOsPath(PARTIAL_DLL); };
    TformUpdate form(services, {"0"});
    form.FormCreate();
    const UpdateState& state = form.Session().State();
    // The doubled backslash is kept, and UpdateFileDir is built on it unchanged.
    QCOMPARE(state.InstallDir, std::string("\\\\"));
    QCOMPARE(state.UpdateFileDir, std::string("\\\\updatefile\\"));
    QCOMPARE(Lines(state.RequestLines), (QStringList{"VELMORA-UPDATE-01", "partial request"}));
    QCOMPARE(scripted.exchange->opened, 1);
  }

  void FileServerFailureInModeOne() {
    InstallationDir install;
    install.PlaceHostLibrary();
    install.WriteVelmoraIni("mode=1\n");
    // The [ftp] port refuses connections, so connecting in mode 1 fails at once during FormCreate.
    ClosedPort closed;
    WriteFile(install.Path("update.ini"), testing_support::IniSection("ftp", {{"port", std::to_string(closed.Port())}}));
    Scripted scripted;
    scripted.mainProgram->windowOpen = true;
    UpdaterServices services = scripted.Services();
    services.fileServer = std::make_shared<FtpFileServer>();
    // Run mode "0" is silent, so the failure sets the status and ends the application without a
    // box.
    TformUpdate form(services, {"0"});
    form.FormCreate();
    QCOMPARE(Utf8(form.Status()), Utf8(texts::kStatusInfoFailed));
    QVERIFY(scripted.messages->shown.empty());  // silent
    QVERIFY(form.Session().ApplicationTerminated());
    // The main program is looked for once, as part of ending the run.
    QCOMPARE(scripted.mainProgram->lookedFor.size(), size_t{1});
  }

  void RequestLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // The token "T" is always the first line, even when the text is empty.
    QTest::newRow("empty text: the token alone") << "" << QStringList{"T"};
    // A lone CR ends a line just as LF does, and the trailing empty line and spaces are dropped.
    QTest::newRow("lone CR, two LF and two spaces at the end") << "a\rb\n\n  " << QStringList{"T", "a", "b"};
    QTest::newRow("empty line inside kept, control bytes at the end dropped")
        << "a\r\n\r\nb \t\x01" << QStringList{"T", "a", "", "b"};
    // The length 3 keeps the zero byte in the QString and in toStdString, so BuildRequestLines
    // receives "a", zero, "b" and stops at the zero.
    QTest::newRow("text ends at a zero byte") << QString::fromLatin1("a\0b", 3) << QStringList{"T", "a"};
  }

  void RequestLines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    platform::TStringList built = BuildRequestLines("T", text.toStdString());
    QCOMPARE(Lines(built), lines);
    // The joined text always ends in CR LF, here taken as the last two bytes.
    QCOMPARE(built.Text().substr(built.Text().size() - 2), std::string("\r\n"));
  }

  void Settings_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QStringList>("values");
    // Defaults in the order Settings reads them: info host, port, token, timeout, then FTP host,
    // port, user, password, timeout.
    const QStringList defaults{"127.0.0.1", "44690", "VELMORA-UPDATE-01", "30", "127.0.0.1", "21", "anonymous", "",
                               "60"};
    QTest::newRow("no update.ini") << "<none>" << defaults;
    // Under Qt's INI rules the quotes keep ";" and "," as part of the value, and the doubled
    // backslash reads as one, giving p;w,x\y.
    QTest::newRow("every key") << "[info]\nhost=info.local\nport=5000\ntoken=ABCDEFGHIJKLMNOPQ\ntimeout=2\n"
                                  "[ftp]\nhost=files.local\nport=2121\nuser=用户\npassword=\"p;w,x\\\\y\"\ntimeout=3\n"
                               << QStringList{"info.local", "5000", "ABCDEFGHIJKLMNOPQ", "2", "files.local", "2121",
                                              "用户", "p;w,x\\y", "3"};
    // An out-of-range port (70000), a zero or negative timeout and a port that is not a number
    // each fall back to the default.
    QTest::newRow("numbers out of range or not numbers")
        << "[info]\nport=70000\ntimeout=0\n[ftp]\nport=x21\ntimeout=-1\n" << defaults;
    // The escapes of Qt's INI rules make control bytes; the client refuses
    // to send them.
    QStringList lineBreak = defaults;
    // Index 7 is the FTP password, which is read with the CR LF bytes kept.
    lineBreak[7] = "pw\r\nDELE x";
    QTest::newRow("a line break in the password") << "[ftp]\npassword=\"pw\\r\\nDELE x\"\n" << lineBreak;
  }

  void Settings() {
    QFETCH(QString, ini);
    QFETCH(QStringList, values);
    InstallationDir install;
    if (ini != "<none>") WriteFile(install.Path("update.ini"), ini.toStdString());
    // LoadSettings takes the directory in internal form with the trailing backslash, as FormCreate
    // builds InstallDir.
    UpdateSettings settings = LoadSettings(install.Dir().Internal() + "\\");
    QStringList read{QString::fromStdString(settings.infoHost),
                     QString::number(settings.infoPort),
                     QString::fromStdString(settings.token),
                     QString::number(settings.infoTimeoutSeconds),
                     QString::fromStdString(settings.ftpHost),
                     QString::number(settings.ftpPort),
                     QString::fromStdString(Utf8(settings.ftpUser)),
                     QString::fromStdString(Utf8(settings.ftpPassword)),
                     QString::number(settings.ftpTimeoutSeconds)};
    // Every field of UpdateSettings that the rows cover is compared in one list, so a wrong
    // default anywhere names the row.
    QCOMPARE(read, values);
  }

  // [security] public_key as written; a value that is set never reads as
  // empty, so that a damaged key refuses the archives instead of turning
  // the check off.
  void PublicKeySetting_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("key");
    const QString line = "RWSU8Rjvvoi+EUIkr2/AB/Dh9j6VcwRCoQkTBLr2De4rn1DCpUzps3Pw";
    QTest::newRow("no [security]: no key") << "[ftp]\nport=21\n" << "";
    QTest::newRow("empty: no key") << "[security]\npublic_key=\n" << "";
    // The key line is returned exactly as written.
    QTest::newRow("the key line of minisign.pub") << "[security]\npublic_key=" + line + "\n" << line;
    // Surrounding spaces are trimmed.
    QTest::newRow("spaces around") << "[security]\npublic_key=  " + line + "  \n" << line;
    // Unlike Qt's own reading of INI values, an unquoted comma does not split the value into a
    // list, so the key is kept whole.
    QTest::newRow("an unquoted comma is kept") << "[security]\npublic_key=RW,x\n" << "RW,x";
  }

  void PublicKeySetting() {
    QFETCH(QString, ini);
    QFETCH(QString, key);
    InstallationDir install;
    WriteFile(install.Path("update.ini"), ini.toStdString());
    QCOMPARE(QString::fromStdString(LoadSettings(install.Dir().Internal() + "\\").publicKey), key);
  }

  // Checks the window before it is shown (title, buttons, font, bar and label layout, and
  // extractor settings), then its size and place once it is exposed.
  void Window() {
    Scripted scripted;
    TformUpdate form(scripted.Services(), {"1"});
    QCOMPARE(form.windowTitle().toStdString(), Utf8(texts::kFormCaption));
    Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.font().families().value(0).toStdString(), Utf8(texts::kFontName));
    QCOMPARE(form.font().pixelSize(), 14);
    QCOMPARE(form.pb1->geometry(), QRect(8, 24, 532, 25));
    QCOMPARE(form.pb1->minimum(), 0);
    QCOMPARE(form.pb1->maximum(), 100);
    QCOMPARE(form.pb1->value(), 0);
    QCOMPARE(form.lblCurStatus->pos(), QPoint(8, 72));
    QCOMPARE(form.lblCurStatus->text().toStdString(), Utf8(texts::kStatusInitial));
    const zip::TZipExtractor& uzip1 = form.Session().Extractor();
    QVERIFY(uzip1.RecreateDirs);
    QCOMPARE(uzip1.OverwriteMode, zip::Always);
    QVERIFY(uzip1.DoAll);
    QVERIFY(uzip1.ReplaceReadOnly);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // 563 by 150 is the whole frame, which here equals the client area.
    QCOMPARE(form.frameGeometry().size(), QSize(563, 150));  // the offscreen platform draws no frame
    QRect screen = form.screen()->availableGeometry();
    // The window is centred on the screen's available area.
    QCOMPARE(form.frameGeometry().center(), screen.center());
    QVERIFY(form.isVisible());

    // The label grows with a longer text and keeps it whole.
    form.Session().SetStatus(texts::TransferStatus(2, 5));
    QCOMPARE(form.lblCurStatus->text().toStdString(), Utf8(texts::TransferStatus(2, 5)));
    // The label's width is at least its size hint, so the longer text is not cut off.
    QVERIFY(form.lblCurStatus->width() >= form.lblCurStatus->sizeHint().width());
    // The bar is set to 40 so the saved picture shows partial progress.
    form.pb1->setValue(40);

    // For review by eye.
    QImage picture = form.grab().toImage();
    // Only the source artifacts directory is created here; the save to ARTIFACTS_DIR relies on
    // that directory already existing.
    std::filesystem::create_directories(SOURCE_ARTIFACTS_DIR);
    QVERIFY(picture.save(ARTIFACTS_DIR "/update-window.png"));
    QVERIFY(picture.save(SOURCE_ARTIFACTS_DIR "/update-window.png"));
  }

  // The worker's status count reaches the label on the user-interface
  // thread.
  void StatusFromWorker() {
    Scripted scripted;
    TformUpdate form(scripted.Services(), {"1"});
    TransferReport& report = form.Report();
    // Counting runs on the worker thread; Join only ensures it has returned, and the label may
    // change later.
    QVERIFY(form.Session().StartWorker([&report](WorkerControl&) { report.Counting(1, 1); }));
    form.Session().Worker()->Join();
    // QTRY_COMPARE processes events while it polls, which lets the status update reach the label
    // on this thread before the timeout.
    QTRY_COMPARE(form.Status(), texts::TransferStatus(1, 1));
  }
};

QTEST_MAIN(FormTest)
#include "form_test.moc"
