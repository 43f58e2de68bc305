// The update program end to end: the real `update` binary against the
// reference update-information server and pyftpdlib on 127.0.0.1, with the
// demo host library. Message boxes go through the program's test hook (they
// are recorded and answered, never shown), and every run is bounded by
// `timeout`, so a run that hangs fails with what it printed.
#include <sys/mount.h>
#include <unistd.h>

#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/ui/form.h"
#include "app/ui/socket_exchange.h"
#include "app/update/texts.h"
#include "app/update/transfer/ftp_file_server.h"
#include "platform/ui_hooks.h"
#include "tests/app/app_support.h"
#include "tests/app/servers.h"
#include "tests/app/update_run.h"
#include "tests/support/ini_sections.h"
#include "tests/support/run_command.h"
#include "tests/support/sample_data.h"

using namespace app;
using namespace app_testing;
using testing_support::ReadFile;
using testing_support::IniSection;
using testing_support::WriteFile;

namespace {


std::string Archive(size_t size, uint64_t seed) { return testing_support::SampleNoise(size, seed); }

// An interactive run in this process, with the real exchange and file
// server and scripted message boxes, past FormCreate.
struct InteractiveForm {
  InteractiveForm() {
    scripted.mainProgram->windowOpen = true;
    UpdaterServices services = scripted.Services();
    services.exchange = std::make_shared<SocketExchange>();
    services.fileServer = std::make_shared<FtpFileServer>();
    form = std::make_unique<TformUpdate>(services, std::vector<std::string>{"1"});
    form->FormCreate();
  }
  Scripted scripted;
  std::unique_ptr<TformUpdate> form;
};

// What standard error says when an installation was tried and failed.
const char kNotInstalled[] = "could not be installed";

// An archive whose one stored entry is name with bytes: once installed,
// the file shows that every byte arrived.
std::string ArchiveOf(const std::string& name, const std::string& bytes) { return Zipped({{name, bytes}}); }
const QString kIncomplete = "update\t文件服务器数据不全,请更换时间段再试！\t0";

// A reply of count names, bytes long in all (the last name takes what the
// division leaves).
std::string Names(size_t count, size_t bytes) {
  size_t each = bytes / count;
  std::string names;
  for (size_t i = 1; i < count; ++i) names += std::string(each - 2, 'n') + "\r\n";
  return names + std::string(bytes - names.size() - 2, 'n') + "\r\n";
}

// A tmpfs mounted over a folder while the object lives, unmounted however
// the test ends.
class TmpfsMount {
 public:
  TmpfsMount(const std::string& path, const std::string& size) : path_(path) {
    if (::mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) error_ = std::strerror(errno);
  }
  ~TmpfsMount() {
    if (error_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  // Why the mount failed; empty when it is there.
  const std::string& Error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

}  // namespace

class UpdateRunTest : public QObject {
  Q_OBJECT

 private slots:
  // Mode 1: the files go to the login directory under their names (GBK on
  // the wire), uploadsuc gets the list, "/download/" is listed, nothing is
  // downloaded, and the form closes.
  void UploadOnly() {
    FtpServer ftp;
    Installation at;
    at.Velmora(1, "a.txt;说明.txt");
    at.UpdateIni(ftp.IniSection());
    std::string a = Archive(70000, 1);
    WriteFile(at.install.Path("a.txt"), a);
    WriteFile(at.install.Path("说明.txt"), "说明");

    Run run = RunUpdate(at, "0");
    VERIFY_RUN(run);
    QCOMPARE(run.boxes, QStringList{});
    QVERIFY(ReadFile(ftp.LoginDir() + "/a.txt") == a);
    QCOMPARE(ReadFile(ftp.LoginDir() + "/说明.txt"), std::string("说明"));
    std::vector<std::string> commands = ftp.Commands();
    QVERIFY(Has(commands, "STOR a.txt") && Has(commands, "CWD /download/") && Has(commands, "NLST"));
    QVERIFY(!Has(commands, "RETR a.txt"));
    QVERIFY(at.Log().find("uploadsuc\ta.txt\\r\\n说明.txt\\r\\n\n") != std::string::npos);
    QVERIFY(at.Log().find("downloadsuc") == std::string::npos);
    QVERIFY(run.output.find(kNotInstalled) == std::string::npos);
    VERIFY_RELAUNCHED(at);
  }

  // Modes 2 and 3 up to the end of the downloads.
  void Downloads_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("runMode");
    QTest::addColumn<QString>("masquerade");
    QTest::newRow("mode 2, silent") << 2 << "0" << "";
    QTest::newRow("mode 3, interactive") << 3 << "1" << "";
    QTest::newRow("227 names another address") << 2 << "0" << "127.0.0.2";
  }

  void Downloads() {
    QFETCH(int, mode);
    QFETCH(QString, runMode);
    QFETCH(QString, masquerade);
    FtpServerOptions options;
    options.masquerade = masquerade.toStdString();
    FtpServer ftp(options);
    InfoServer info(Gbk("patch1.zip\r\n更新.2.zip\r\n"));  // the product's texts are GBK
    std::string first = Archive(300000, 2);
    std::string second = Archive(1000, 3);
    ftp.PutArchive("patch1.zip", ArchiveOf("p1.bin", first));
    ftp.PutArchive("更新.2.zip", ArchiveOf("p2.bin", second));
    Installation at;
    at.Velmora(mode, mode == 3 ? "up.txt" : "");
    at.UpdateIni(info.IniSection() + ftp.IniSection());
    WriteFile(at.install.Path("up.txt"), "uploaded");

    Run run = RunUpdate(at, runMode.toStdString());
    VERIFY_RUN(run);
    // Silent runs show nothing; the interactive one says it updated.
    QCOMPARE(run.boxes, runMode == "1" ? QStringList{kUpdated} : QStringList{});
    QCOMPARE(info.Requests(), Gbk("VELMORA-UPDATE-01\r\n第一行\r\n第二行\r\n"));
    QVERIFY(at.install.Read("p1.bin") == first);
    QVERIFY(at.install.Read("p2.bin") == second);
    std::string log = at.Log();
    size_t one = log.find("downloadsuc\tpatch1\n");
    size_t two = log.find("downloadsuc\t更新\n");
    QVERIFY2(one != std::string::npos && two != std::string::npos && one < two, log.c_str());
    QVERIFY(log.find(mode == 3 ? "uploadsuc\tup.txt\\r\\n\n" : "uploadsuc\t\n") != std::string::npos);
    QCOMPARE(Exists(ftp.LoginDir() + "/up.txt"), mode == 3);
    // The status line counts the uploads first, then the downloads.
    const int total = (mode == 3 ? 1 : 0) + 2;
    for (int number = 1; number <= total; ++number) {
      std::string status = "status: 正在下载更新(" + std::to_string(number) + "/" + std::to_string(total) +
                           ")，为确保更新成功，期间请不要运行砚溪软件...\n";
      QVERIFY2(run.output.find(status) != std::string::npos, run.output.c_str());
    }
    QVERIFY2(run.output.find("status: 更新完成！\n") != std::string::npos, run.output.c_str());
    VERIFY_RELAUNCHED(at);
  }

  // A partial archive from an earlier run: continued with REST where the
  // server restarts, discarded and fetched whole where it does not.
  void PartialArchive_data() {
    QTest::addColumn<bool>("refuseRestart");
    QTest::newRow("server restarts") << false;
    QTest::newRow("server refuses REST") << true;
  }

  void PartialArchive() {
    QFETCH(bool, refuseRestart);
    FtpServerOptions options;
    options.refuseRestart = refuseRestart;
    FtpServer ftp(options);
    InfoServer info("a.zip\r\n");
    std::string bytes = Archive(400000, 4);
    std::string archive = ArchiveOf("a.bin", bytes);
    ftp.PutArchive("a.zip", archive);
    Installation at;
    at.Velmora(2);
    at.UpdateIni(info.IniSection() + ftp.IniSection());
    // A wrong tail shows whether the partial file was really discarded.
    WriteFile(at.install.Path("updatefile/a.zip"),
              refuseRestart ? std::string(150000, 'x') : archive.substr(0, 150000));

    Run run = RunUpdate(at, "0");
    VERIFY_RUN(run);
    QVERIFY(at.install.Read("a.bin") == bytes);
    std::vector<std::string> commands = ftp.Commands();
    QCOMPARE(Has(commands, "REST 150000"), !refuseRestart);
    QVERIFY(Has(commands, "REST 1"));
  }

  // Ends that fail, in an interactive run: the message the user sees,
  // nothing installed, the form closed and the main program started again.
  void Failures_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("boxes");
    const QString incomplete = "update\t文件服务器数据不全,请更换时间段再试！\t0";
    QTest::newRow("archive missing on the server") << "missing" << QStringList{incomplete};
    QTest::newRow("path-like archive name") << "path" << QStringList{incomplete};
    QTest::newRow("no names from afterSocketRead")
        << "no names" << QStringList{"暂无更新\t您当前安装的已经是最新版本，无需更新！\t40"};
    QTest::newRow("login refused") << "password" << QStringList{kFileServerFailed};
    QTest::newRow("greeting over the line limit") << "banner" << QStringList{kFileServerFailed};
    QTest::newRow("info server unreachable") << "info closed" << QStringList{kInfoFailed};
    QTest::newRow("info server closes without a reply") << "info empty" << QStringList{kInfoFailed};
    QTest::newRow("info server never answers") << "info silent" << QStringList{kInfoFailed};
    QTest::newRow("server drops out during the download") << "drop" << QStringList{kFileServerFailed};
  }

  void Failures() {
    QFETCH(QString, fault);
    QFETCH(QStringList, boxes);
    FtpServerOptions options;
    if (fault == "banner") options.bannerLength = 20000;
    if (fault == "drop") options.dropAfter = 256 * 1024;
    FtpServer ftp(options);
    std::string archive = Archive(1024 * 1024, 5);
    ftp.PutArchive("a.zip", archive);
    ftp.PutArchive("..\\a.zip", archive);
    std::string names = fault == "missing" ? "a.zip\r\nnone.zip\r\n" : fault == "path" ? "..\\a.zip\r\n" : "a.zip\r\n";
    InfoServer info(fault == "info empty" ? "" : names);
    ClosedPort closed;
    SilentPort silent;
    Installation at;
    if (fault == "no names") {
      std::filesystem::remove(at.install.Path("Velmora.dll"));
      at.install.PlaceHostLibrary(PARTIAL_DLL);  // mode 2, no afterSocketRead
    }
    at.Velmora(2);
    std::string infoSection = info.IniSection();
    if (fault == "info closed") infoSection = IniSection("info", {{"port", std::to_string(closed.Port())}});
    // The 30 seconds without a reply, made short.
    if (fault == "info silent")
      infoSection = IniSection("info", {{"port", std::to_string(silent.Port())}, {"timeout", "1"}});
    at.UpdateIni(infoSection + ftp.IniSection(fault == "password" ? "wrong" : ftp.Password()));

    Run run = RunUpdate(at, "1");
    VERIFY_RUN(run);
    QCOMPARE(run.boxes, boxes);
    QVERIFY(run.output.find(kNotInstalled) == std::string::npos);
    QVERIFY(at.Log().find("downloadsuc") == std::string::npos);
    std::string partial = at.Downloaded("a.zip");
    if (fault == "drop") {
      // The partial archive stays for the next run to continue.
      QVERIFY(partial.size() < archive.size() && archive.compare(0, partial.size(), partial) == 0);
    } else {
      QCOMPARE(partial, std::string("<none>"));
    }
    VERIFY_RELAUNCHED(at);
  }

  // Servers that would hold the run without end or fill its memory, and
  // settings that would smuggle a command: each run ends within seconds
  // (bounded by a short `timeout`, not measured) through the failure path
  // of its step. The largest replies the limits take still pass.
  void HostileServers_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("FTP greeting never sent") << "silent greeting" << QStringList{kFileServerFailed};
    QTest::newRow("FTP greeting without end") << "endless greeting" << QStringList{kFileServerFailed};
    QTest::newRow("download stalls") << "stall" << QStringList{kFileServerFailed};
    QTest::newRow("name listing without end") << "endless listing" << QStringList{kFileServerFailed};
    QTest::newRow("a line break in the password") << "password" << QStringList{kFileServerFailed};
    QTest::newRow("update information without end") << "info endless" << QStringList{kInfoFailed};
    QTest::newRow("update information trickled past the deadline") << "info trickle" << QStringList{kInfoFailed};
    QTest::newRow("64 KB of update information") << "info 64 KB" << QStringList{kIncomplete};
    QTest::newRow("64 KB and a byte") << "info 64 KB + 1" << QStringList{kInfoFailed};
    QTest::newRow("1,000 archive names") << "info 1000 names" << QStringList{kIncomplete};
    QTest::newRow("1,001 archive names") << "info 1001 names" << QStringList{kInfoFailed};
  }

  void HostileServers() {
    QFETCH(QString, fault);
    QFETCH(QStringList, boxes);
    FtpServer ftp(WithFault(fault.toStdString()));
    std::string archive = Archive(1024 * 1024, 8);
    ftp.PutArchive("a.zip", archive);
    std::string reply = "a.zip\r\n";
    if (fault == "info trickle") reply = "a.zip\r\nb.zip\r\n";  // 14 bytes, one every 0.7 s
    if (fault == "info 64 KB") reply = Names(1000, 64 * 1024);
    if (fault == "info 64 KB + 1") reply = Names(1000, 64 * 1024 + 1);
    if (fault == "info 1000 names") reply = Names(1000, 1000 * 16);
    if (fault == "info 1001 names") reply = Names(1001, 1001 * 16);
    InfoServerOptions infoOptions;
    infoOptions.repeat = fault == "info endless";
    if (fault == "info trickle") infoOptions.paceMs = 700;
    InfoServer info(reply, infoOptions);
    Installation at;
    at.Velmora(2);
    // The settings' escapes make a real CR LF of "\r\n".
    std::string password = fault == "password" ? "pw\\r\\nDELE a.zip" : ftp.Password();
    at.UpdateIni(info.IniSection() + "timeout=5\n" + ftp.IniSection(password) + "timeout=3\n");

    Run run = RunUpdate(at, "1", "", "30");
    VERIFY_RUN(run);
    QCOMPARE(run.boxes, boxes);
    QVERIFY(at.Log().find("downloadsuc") == std::string::npos);
    if (fault == "stall") {
      // The partial archive stays for the next run to continue.
      std::string partial = at.Downloaded("a.zip");
      QVERIFY(partial.size() < archive.size() && archive.compare(0, partial.size(), partial) == 0);
    }
    if (fault == "password") {
      QVERIFY2(run.output.find("\"password\"") != std::string::npos, run.output.c_str());
      QVERIFY2(run.output.find("DELE") == std::string::npos, run.output.c_str());
      QCOMPARE(ftp.Commands(), std::vector<std::string>{});
    }
    VERIFY_RELAUNCHED(at);
  }

  // A server that answers REST with 350 and then sends the whole file: the
  // partial archive and the whole one after it are longer than SIZE, so the
  // archive is deleted and the run fails; the next run, with nothing
  // partial left, fetches it whole and installs it.
  void ServerIgnoresRestart() {
    FtpServer ftp(WithFault("ignores REST"));
    InfoServer info("a.zip\r\n");
    testing_support::ScratchDir made;
    QVERIFY(!ZipFiles(made / "a.zip", {{"a.txt", "new a"}, {"b.bin", Archive(50000, 9)}}));
    std::string archive = ReadFile(made / "a.zip");
    ftp.PutArchive("a.zip", archive);
    Installation at;
    at.Velmora(2);
    at.UpdateIni(info.IniSection() + ftp.IniSection());
    at.install.Write("a.txt", "old a");
    WriteFile(at.install.Path("updatefile/a.zip"), archive.substr(0, archive.size() / 2));

    Run first = RunUpdate(at, "1");
    VERIFY_RUN(first);
    QCOMPARE(first.boxes, QStringList{kFileServerFailed});
    QCOMPARE(at.Downloaded("a.zip"), std::string("<none>"));
    QCOMPARE(at.install.Read("a.txt"), std::string("old a"));
    QVERIFY(Has(ftp.Commands(), "REST " + std::to_string(archive.size() / 2)));

    std::filesystem::remove(at.install.Path("messages.txt"));
    Run second = RunUpdate(at, "1");
    VERIFY_RUN(second);
    QCOMPARE(second.boxes, QStringList{kUpdated});
    QCOMPARE(at.install.Read("a.txt"), std::string("new a"));
  }

  // A download that the free space of updatefile/'s file system cannot take
  // with 1 MB to spare is refused before a byte is written; one that fits
  // is fetched. updatefile/ is a tmpfs of 4 MB here, so this runs as root.
  void FullDisk_data() {
    QTest::addColumn<int>("archiveKb");
    QTest::addColumn<int>("partialKb");
    QTest::addColumn<bool>("fits");
    QTest::newRow("fits with 1 MB to spare") << 2048 << 0 << true;
    QTest::newRow("fits, but not with 1 MB to spare") << 3584 << 0 << false;
    QTest::newRow("larger than the disk") << 5120 << 0 << false;
    QTest::newRow("the rest of a partial archive fits") << 2560 << 1024 << true;
    QTest::newRow("the rest of a partial archive does not fit") << 4608 << 2048 << false;
  }

  void FullDisk() {
    QFETCH(int, archiveKb);
    QFETCH(int, partialKb);
    QFETCH(bool, fits);
    if (::geteuid() != 0) QSKIP("mounting a small tmpfs as a full disk needs root; run the tests as root");
    FtpServer ftp;
    InfoServer info("a.zip\r\n");
    std::string archive = Archive(static_cast<size_t>(archiveKb) * 1024, 10);
    ftp.PutArchive("a.zip", archive);
    Installation at;
    at.Velmora(2);
    at.UpdateIni(info.IniSection() + ftp.IniSection());
    TmpfsMount disk(at.install.Path("updatefile"), "4m");
    if (!disk.Error().empty()) QSKIP(("cannot mount a tmpfs: " + disk.Error()).c_str());
    std::string partial = archive.substr(0, static_cast<size_t>(partialKb) * 1024);
    if (partialKb > 0) WriteFile(at.install.Path("updatefile/a.zip"), partial);

    Run run = RunUpdate(at, "1");
    VERIFY_RUN(run);
    QCOMPARE(run.boxes, QStringList{fits ? kUpdateFailed : kFileServerFailed});  // the archive is noise
    QCOMPARE(Has(ftp.Commands(), "RETR a.zip"), fits);
    QCOMPARE(run.output.find("not enough free space") == std::string::npos, fits);
    if (!fits) QVERIFY(at.Downloaded("a.zip") == (partialKb > 0 ? partial : std::string("<none>")));
  }

  // A reply that comes in two pieces while the server keeps the connection
  // open is one reply, taken once the connection has been quiet.
  void ReplySplitOverReads() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray request;
    connect(&server, &QTcpServer::newConnection, &server, [&] {
      QTcpSocket* socket = server.nextPendingConnection();
      connect(socket, &QIODevice::readyRead, socket, [&request, socket] { request += socket->readAll(); });
      socket->write("a.zip\r\n");
      QTimer::singleShot(300, socket, [socket] { socket->write("b.zip\r\n"); });
    });
    ClosedPort noFileServer;
    Installation at;
    at.Velmora(2);
    at.UpdateIni(IniSection("info", {{"port", std::to_string(server.serverPort())}}) +
                 IniSection("ftp", {{"port", std::to_string(noFileServer.Port())}}));
    InteractiveForm run;
    TformUpdate& form = *run.form;
    Scripted& scripted = run.scripted;

    QTRY_COMPARE_WITH_TIMEOUT(scripted.messages->shown.size(), size_t{1}, 20000);
    QCOMPARE(scripted.messages->shown[0].text, std::string(texts::kMsgFileServerFailed));
    QVERIFY2(at.Log().find("afterSocketRead\ta.zip\\r\\nb.zip\\r\\n\n") != std::string::npos, at.Log().c_str());
    QCOMPARE(request.toStdString(), Gbk("VELMORA-UPDATE-01\r\n第一行\r\n第二行\r\n"));
    QCOMPARE(form.Session().State().DownloadList.Count(), 0);  // released by closing
  }

  // Closing the interactive window while an archive arrives: the question,
  // then on OK the worker stops at once, in the middle of a read that waits
  // for data, and nothing more is written or reported.
  void CloseDuringDownload() {
    FtpServerOptions options;
    options.stallAfter = 128 * 1024;
    FtpServer ftp(options);
    InfoServer info("a.zip\r\n");
    std::string archive = Archive(1024 * 1024, 6);
    ftp.PutArchive("a.zip", archive);
    Installation at;
    at.Velmora(2);
    at.UpdateIni(info.IniSection() + ftp.IniSection());
    InteractiveForm run;
    TformUpdate& form = *run.form;
    Scripted& scripted = run.scripted;
    form.show();

    std::string partialPath = at.install.Path("updatefile/a.zip");
    QTRY_VERIFY_WITH_TIMEOUT(Exists(partialPath) && std::filesystem::file_size(partialPath) >= 128 * 1024, 20000);
    QTRY_COMPARE(form.Status(), texts::TransferStatus(1, 1));
    QTRY_COMPARE(form.pb1->maximum(), static_cast<int>(archive.size()));
    QVERIFY(!form.Session().State().TransferDone);
    {
      Watchdog watchdog("closing to stop the worker in a blocked read", 30);
      QVERIFY(form.close());
    }
    QCOMPARE(scripted.messages->shown.size(), size_t{1});
    QCOMPARE(scripted.messages->shown[0].text, std::string(texts::kMsgConfirmQuit));
    QVERIFY(form.Session().Worker()->Finished());
    auto size = std::filesystem::file_size(partialPath);
    QTest::qWait(200);  // anything still queued runs
    QCOMPARE(std::filesystem::file_size(partialPath), size);
    QVERIFY(archive.compare(0, size, ReadFile(partialPath)) == 0);
    QCOMPARE(form.Session().State().DownloadedCount.load(), 0);
    QVERIFY(at.Log().find("downloadsuc") == std::string::npos);
  }
};

QTEST_MAIN(UpdateRunTest)
#include "update_run_test.moc"
