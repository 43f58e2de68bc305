// The whole update end to end, installation included: the real `update`
// binary against the reference update-information server and pyftpdlib on
// 127.0.0.1, with the demo host library and archives made by Info-ZIP zip.
#include <signal.h>

#include <QProcess>
#include <QtTest>
#include <filesystem>

#include "tests/app/servers.h"
#include "tests/app/update_run.h"
#include "tests/app/whole_update.h"
#include "tests/support/archive_damage.h"
#include "tests/support/child_process.h"
#include "tests/support/run_command.h"

using namespace app_testing;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;

const QString kQuestion = "程序退出\t更新下载完成，是否立即退出重启程序安装更新？\t24";

}  // namespace

class InstallationRunTest : public QObject {
  Q_OBJECT

 private slots:
  // Downloaded and installed: files replaced, folders created, archives
  // deleted, afterUpdate called, the main program started again. The second
  // row continues a partial archive that an earlier run left.
  void WholeUpdate_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("runMode");
    QTest::addColumn<bool>("partial");
    QTest::newRow("mode 3, interactive") << 3 << "1" << false;
    QTest::newRow("mode 2, silent, a partial archive continued") << 2 << "0" << true;
  }

  void WholeUpdate() {
    QFETCH(int, mode);
    QFETCH(QString, runMode);
    QFETCH(bool, partial);
    std::string first = Zipped({{"a.txt", "new a"}, {"bin/tool.sh", "#!/bin/sh\necho new\n"},
                                {"new/sub/n.txt", std::string(200000, 'n')}});
    std::string second = Zipped({{"a.txt", "newer a"}, {"more/m.txt", "m"}});
    Servers servers({{"patch1.zip", first}, {"patch2.zip", second}});
    Installation at;
    at.Velmora(mode, mode == 3 ? "a.txt" : "");
    at.UpdateIni(servers.Ini());
    at.install.Write("a.txt", "old a");
    at.install.Write("bin/tool.sh", "#!/bin/sh\necho old\n", 0755);
    if (partial) WriteFile(at.install.Path("updatefile/patch1.zip"), first.substr(0, first.size() / 2));

    Run run = RunUpdate(at, runMode.toStdString());
    VERIFY_RUN(run);
    QCOMPARE(run.boxes, runMode == "1" ? QStringList{kUpdated} : QStringList{});
    QCOMPARE(Read(at, "a.txt"), std::string("newer a"));
    QCOMPARE(Read(at, "bin/tool.sh"), std::string("#!/bin/sh\necho new\n"));
    QCOMPARE(Read(at, "new/sub/n.txt"), std::string(200000, 'n'));
    QCOMPARE(Read(at, "more/m.txt"), std::string("m"));
    QVERIFY(!Exists(at.install.Path("updatefile/patch1.zip")));
    QVERIFY(!Exists(at.install.Path("updatefile/patch2.zip")));
    QVERIFY(!Exists(at.install.Path("updatefile/.updater/journal")));
    QVERIFY(at.Log().find("imp_or_exp\t0\n") != std::string::npos);
    QVERIFY(at.Log().find("afterUpdate\t\n") != std::string::npos);
    QVERIFY2(SaysStatus(run, "正在安装软件...") && SaysStatus(run, "更新完成！"), run.output.c_str());
    if (partial) {
      std::vector<std::string> commands = servers.ftp.Commands();
      QVERIFY(std::find(commands.begin(), commands.end(), "REST " + std::to_string(first.size() / 2)) !=
              commands.end());
    }
    VERIFY_RELAUNCHED(at);
  }

  // The main program replaced from an archive made on Windows keeps its
  // execute bit and is the one started again; a folder with a Chinese name
  // is created.
  void WindowsArchiveKeepsExecuteBits() {
    Servers servers({{"patch1.zip", ZippedOnWindows({{"Corvane.exe", "#!/bin/sh\necho 2.0 > started.txt\n"},
                                                     {"插件/说明.txt", "说明"}})}});
    Installation at;
    at.Velmora(2);
    at.UpdateIni(servers.Ini());
    Run run = RunUpdate(at, "0");
    VERIFY_RUN(run);
    QCOMPARE(Read(at, "插件/说明.txt"), std::string("说明"));
    QVERIFY((fs::status(at.install.Path("Corvane.exe")).permissions() & fs::perms::owner_exec) != fs::perms::none);
    QTRY_COMPARE_WITH_TIMEOUT(Read(at, "started.txt"), std::string("2.0\n"), 10000);
  }

  // A real process named Corvane.exe runs while the archives arrive.
  void RunningMainProgram_data() {
    QTest::addColumn<QString>("runMode");
    QTest::addColumn<QString>("reboot");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("interactive, yes: ended, installed") << "1" << "yes" << "" << true << true << QStringList{kUpdated};
    QTest::newRow("silent, yes, Yes: ended, installed, turns interactive")
        << "0" << "yes" << "yes" << true << true << QStringList{kQuestion, kUpdated};
    QTest::newRow("silent, yes, No: nothing installed") << "0" << "yes" << "no" << false << false
                                                       << QStringList{kQuestion};
    QTest::newRow("interactive, YES: installed while it runs") << "1" << "YES" << "" << false << true
                                                              << QStringList{kUpdated};
  }

  void RunningMainProgram() {
    QFETCH(QString, runMode);
    QFETCH(QString, reboot);
    QFETCH(QString, answers);
    QFETCH(bool, ended);
    QFETCH(bool, installed);
    QFETCH(QStringList, boxes);
    Servers servers({{"patch1.zip", Zipped({{"a.txt", "new a"}})}});
    Installation at;
    at.Velmora(2, "", "reboot=" + reboot.toStdString() + "\n");
    at.UpdateIni(servers.Ini());
    at.install.Write("a.txt", "old a");
    testing_support::SleepingChild mainProgram("/bin/sleep", at.install.Path("Corvane.exe"));

    Run run = RunUpdate(at, runMode.toStdString(), answers.toStdString());
    VERIFY_RUN(run);
    QCOMPARE(run.boxes, boxes);
    if (ended) {
      QCOMPARE(mainProgram.Reap(), SIGKILL);
      VERIFY_RELAUNCHED(at);
    } else {
      QVERIFY(mainProgram.Running());
    }
    QCOMPARE(Read(at, "a.txt"), std::string(installed ? "new a" : "old a"));
    QCOMPARE(Exists(at.install.Path("updatefile/patch1.zip")), !installed);
  }

  // How the host library ends an update, in an interactive run.
  void HostLibraryOutcomes_data() {
    QTest::addColumn<QString>("velmora");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("backup fails") << "backup=0\n" << false
                                  << QStringList{"更新失败\t备份失败:导出数据失败！\t40"};
    QTest::newRow("afterUpdate false") << "after_update=0\n" << true << QStringList{kUpdateFailed};
  }

  void HostLibraryOutcomes() {
    QFETCH(QString, velmora);
    QFETCH(bool, installed);
    QFETCH(QStringList, boxes);
    Servers servers({{"patch1.zip", Zipped({{"a.txt", "new a"}})}});
    Installation at;
    at.Velmora(2, "", velmora.toStdString());
    at.UpdateIni(servers.Ini());
    at.install.Write("a.txt", "old a");
    Run run = RunUpdate(at, "1");
    VERIFY_RUN(run);
    QCOMPARE(run.boxes, boxes);
    QCOMPARE(Read(at, "a.txt"), std::string(installed ? "new a" : "old a"));
    QCOMPARE(Exists(at.install.Path("updatefile/patch1.zip")), !installed);
  }

  // An archive whose extraction raises (here its last entry's data lie
  // beyond the end of the file while its directory is intact) is undone and,
  // as its own bytes are at fault, deleted; those after it stay. The next
  // run fetches it whole, corrected on the server under the same name, and
  // installs.
  void DamagedArchives() {
    std::string last(300000, 'l');
    std::string broken = Zipped({{"a.txt", "new a"}, {"d-new/x.txt", "x"}, {"z-last.bin", last}});
    // The last local header's extra field length, at its largest.
    QVERIFY(testing_support::Damage(broken, testing_support::ArchiveDamage::kDataEndEarly, "z-last.bin"));
    std::string later = Zipped({{"later.txt", "later"}});
    Servers servers({{"1-broken.zip", broken}, {"2-later.zip", later}});
    Installation at;
    at.Velmora(2);
    at.UpdateIni(servers.Ini());
    at.install.Write("a.txt", "old a", 0444);
    at.install.Write("z-last.bin", "old last");

    Run run = RunUpdate(at, "1");
    VERIFY_RUN(run);
    QCOMPARE(run.boxes, QStringList{kUpdateFailed});
    QVERIFY2(SaysStatus(run, "更新失败！"), run.output.c_str());
    QCOMPARE(Read(at, "a.txt"), std::string("old a"));
    QCOMPARE(Read(at, "z-last.bin"), std::string("old last"));
    QVERIFY(!Exists(at.install.Path("d-new")));
    QVERIFY(!Exists(at.install.Path("later.txt")));
    QVERIFY(!Exists(at.install.Path("updatefile/1-broken.zip")));
    QVERIFY(at.Downloaded("2-later.zip") == later);
    QVERIFY2(run.output.find("1-broken.zip: z-last.bin: Premature end of file reached") != std::string::npos,
             run.output.c_str());
    QVERIFY(at.Log().find("afterUpdate") == std::string::npos);
    VERIFY_RELAUNCHED(at);

    // The next run, with a good archive in the broken one's place.
    fs::remove(at.install.Path("messages.txt"));
    servers.ftp.PutArchive("1-broken.zip", Zipped({{"a.txt", "new a"}, {"z-last.bin", last}}));
    run = RunUpdate(at, "1");
    VERIFY_RUN(run);
    QCOMPARE(run.boxes, QStringList{kUpdated});
    QCOMPARE(Read(at, "a.txt"), std::string("new a"));
    QCOMPARE(Read(at, "z-last.bin"), last);
    QCOMPARE(Read(at, "later.txt"), std::string("later"));
  }

  // Two runs started 0.3 s apart: one holds the installation (its download
  // stands still here, so it surely still runs), the other ends at once: a
  // silent one says nothing, an interactive one says so; neither calls the
  // host library nor starts the main program. The lock dies with its
  // holder, killed here.
  void OneRunAtATime() {
    FtpServerOptions stalling;
    stalling.stallAfter = 1000;
    Servers servers({{"patch1.zip", Zipped({{"a.bin", std::string(200000, 'a')}})}}, stalling);
    Installation at;
    at.Velmora(2);
    at.UpdateIni(servers.Ini());
    const std::string refused = "another run of the updater is working in this installation";
    auto start = [&at](QProcess& update) {
      update.setWorkingDirectory(QString::fromStdString(at.install.Dir().Path()));
      update.setProcessChannelMode(QProcess::MergedChannels);
      update.start("/bin/sh", {"-c", QString::fromStdString(UpdateCommand("0", "", false))});
      QVERIFY(update.waitForStarted());
    };
    QProcess first;
    QProcess second;
    start(first);
    QTest::qWait(300);
    start(second);
    QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning, 30000);
    QProcess& ended = first.state() == QProcess::NotRunning ? first : second;
    QProcess& working = &ended == &first ? second : first;
    QCOMPARE(ended.exitCode(), 0);
    QVERIFY(ended.readAll().toStdString().find(refused) != std::string::npos);
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += working.readAll()).contains("正在下载更新"), 30000);

    Run interactive = RunUpdate(at, "1");
    VERIFY_RUN(interactive);
    QCOMPARE(interactive.boxes, QStringList{"update\t更新程序正在运行，请稍后再试！\t0"});
    QVERIFY2(interactive.output.find(refused) != std::string::npos, interactive.output.c_str());
    std::string log = at.Log();
    QCOMPARE(log.find("beforeUpdate"), log.rfind("beforeUpdate"));  // the working run's only
    QVERIFY(!Exists(at.install.Path("started.txt")));

    ::kill(static_cast<pid_t>(working.processId()), SIGKILL);
    QVERIFY(working.waitForFinished(30000));
    at.Velmora(0);
    Run next = RunUpdate(at, "0");
    VERIFY_RUN(next);
    QVERIFY2(next.output.find(refused) == std::string::npos, next.output.c_str());
  }

  // The updater killed with SIGKILL while it extracts a large entry: the
  // next start puts the installation back before anything else.
  void KilledWhileExtracting() {
    std::string big(300 * 1024 * 1024, '\0');
    std::string archive = Zipped({{"a.txt", "new a"}, {"new/n.txt", "n"}, {"z-big.dat", big}});
    big = std::string();
    Servers servers({{"patch1.zip", archive}});
    Installation at;
    at.Velmora(2);
    at.UpdateIni(servers.Ini());
    at.install.Write("a.txt", "old a");

    QProcess update;
    update.setWorkingDirectory(QString::fromStdString(at.install.Dir().Path()));
    update.start("/bin/sh", {"-c", QString::fromStdString(UpdateCommand("0", "", false))});
    QVERIFY(update.waitForStarted());
    std::string journal = at.install.Path("updatefile/.updater/journal/records");
    QTRY_VERIFY_WITH_TIMEOUT(Exists(journal) && ReadFile(journal).find("z-big.dat") != std::string::npos, 30000);
    ::kill(static_cast<pid_t>(update.processId()), SIGKILL);
    QVERIFY(update.waitForFinished(30000));
    QCOMPARE(update.exitStatus(), QProcess::CrashExit);
    QCOMPARE(Read(at, "a.txt"), std::string("new a"));  // killed half way

    // The next start: the host library ends it at once (mode 0).
    at.Velmora(0);
    Run run = RunUpdate(at, "0");
    VERIFY_RUN(run);
    QCOMPARE(Read(at, "a.txt"), std::string("old a"));
    QVERIFY(!Exists(at.install.Path("new")));
    QVERIFY(!Exists(at.install.Path("z-big.dat")));
    QVERIFY(!Exists(at.install.Path("updatefile/.updater/journal")));
    QVERIFY(Exists(at.install.Path("updatefile/patch1.zip")));
  }
};

QTEST_MAIN(InstallationRunTest)
#include "installation_run_test.moc"
