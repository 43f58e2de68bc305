// Signed updates end to end: the real `update` binary against the reference
// update-information server and pyftpdlib on 127.0.0.1, with a key pair and
// signatures made by the minisign tool and update.ini's [security]
// public_key set (or not).
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/app/servers.h"
#include "tests/app/update_run.h"
#include "tests/app/whole_update.h"
#include "tests/support/child_process.h"
#include "tests/support/ini_sections.h"
#include "tests/support/minisign_tool.h"

using namespace app_testing;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;

const QString kIncomplete = "update\t文件服务器数据不全,请更换时间段再试！\t0";

// The vendor's key pair (minisign -G -W) and the signatures it makes.
struct Vendor {
  testing_support::ScratchDir dir;
  testing_support::MinisignKey key = testing_support::MakeMinisignKey(dir.Path(), "vendor");

  // The .minisig of bytes signed as name, with more minisign options.
  std::string Sign(const std::string& name, const std::string& bytes, const std::string& options = "") const {
    WriteFile(dir / name, bytes);
    std::optional<std::string> failed = testing_support::MinisignSign(key, dir / name, options);
    if (failed) qWarning("%s", failed->c_str());
    return ReadFile(dir / (name + ".minisig"));
  }
  // A trusted comment as minisign writes it, with the time chosen.
  static std::string SignedAt(const std::string& seconds, const std::string& name) {
    return "-t " + testing_support::ShellQuote("timestamp:" + seconds + "\tfile:" + name + "\thashed");
  }
};

std::string SecuritySection(const std::string& publicKey) {
  return testing_support::IniSection("security", {{"public_key", publicKey}});
}

// The demo's update: the main program and the readme at 2.0, and a folder
// with a Chinese name; archives made as on Windows.
std::string FirstArchive() {
  return ZippedOnWindows({{"Corvane.exe", "#!/bin/sh\necho 2.0 > started.txt\n"}, {"data/readme.txt", "2.0 readme"}});
}
std::string SecondArchive() { return ZippedOnWindows({{"插件/说明.txt", "说明"}}); }

// Both archives and their signatures on the file server.
struct SignedUpdate {
  explicit SignedUpdate(const Vendor& vendor)
      : first(FirstArchive()), second(SecondArchive()), servers({{"patch1.zip", first}, {"patch2.zip", second}}) {
    servers.ftp.PutArchive("patch1.zip.minisig", vendor.Sign("patch1.zip", first));
    servers.ftp.PutArchive("patch2.zip.minisig", vendor.Sign("patch2.zip", second));
  }
  std::string first;
  std::string second;
  Servers servers;
};

// The installation before version 2.0.
void LayOut(const Installation& at) {
  at.install.Write("data/readme.txt", "1.0 readme", 0640);
  at.install.Write("bin/tool.sh", "#!/bin/sh\necho 1.0\n", 0755);
  fs::create_directories(at.install.Path("empty/folder"));
}

// Everything of the installation outside updatefile/, one line per path:
// kind, permission bits, modification time and content. Left out are the
// test's own records: the host library's call log, the recorded message
// boxes and the mark of the relaunched main program.
std::string Snapshot(const Installation& at) {
  const fs::path root = at.install.Dir().Path();
  const std::vector<std::string> records{"velmora.log", "messages.txt", "started.txt"};
  std::vector<std::string> lines;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string name = fs::relative(it->path(), root).string();
    if (name == "updatefile") {
      it.disable_recursion_pending();
      continue;
    }
    if (std::find(records.begin(), records.end(), name) != records.end()) continue;
    fs::file_status status = fs::symlink_status(it->path());
    std::ostringstream line;
    line << name << " kind " << static_cast<int>(status.type()) << " mode " << std::oct
         << static_cast<int>(status.permissions()) << std::dec << " time "
         << fs::last_write_time(it->path()).time_since_epoch().count();
    if (status.type() == fs::file_type::regular) line << " content " << ReadFile(it->path().string());
    lines.push_back(line.str());
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> Retrievals(const std::vector<std::string>& commands) {
  std::vector<std::string> retrievals;
  for (const std::string& command : commands)
    if (command.starts_with("RETR ")) retrievals.push_back(command.substr(5));
  return retrievals;
}

bool Says(const Run& run, const std::string& line) { return run.output.find(line + "\n") != std::string::npos; }

}  // namespace

class SignedUpdateTest : public QObject {
  Q_OBJECT

 private slots:
  // The demo's update installs with a key as without one. With the key
  // each signature follows its archive, always fetched whole (a stale one
  // is replaced, never continued), counted nowhere, and the newest
  // signature time is kept. Without it nothing on the wire asks for one.
  void SignedUpdateInstalls_data() {
    QTest::addColumn<bool>("withKey");
    QTest::newRow("with a key") << true;
    QTest::newRow("without a key: no signature asked for") << false;
  }

  void SignedUpdateInstalls() {
    QFETCH(bool, withKey);
    Vendor vendor;
    QVERIFY2(!vendor.key.publicLine.empty(), vendor.key.failure.c_str());
    SignedUpdate update(vendor);
    Installation at;
    at.Velmora(2);
    at.UpdateIni(update.servers.Ini() + (withKey ? SecuritySection(vendor.key.publicLine) : ""));
    LayOut(at);
    WriteFile(at.install.Path("updatefile/patch1.zip.minisig"), "untrusted comment: left by an earlier run\n");

    Run run = RunUpdate(at, "1");
    VERIFY_RUN(run);
    QCOMPARE(run.boxes, QStringList{kUpdated});
    QCOMPARE(Read(at, "data/readme.txt"), std::string("2.0 readme"));
    QCOMPARE(Read(at, "插件/说明.txt"), std::string("说明"));
    QTRY_COMPARE_WITH_TIMEOUT(Read(at, "started.txt"), std::string("2.0\n"), 10000);
    QVERIFY2(SaysStatus(run, "正在下载更新(2/2)，为确保更新成功，期间请不要运行砚溪软件...") &&
                 !SaysStatus(run, "正在下载更新(3/4)，为确保更新成功，期间请不要运行砚溪软件..."),
             run.output.c_str());
    std::string log = at.Log();
    QVERIFY2(log.find("downloadsuc\tpatch1\ndownloadsuc\tpatch2\nimp_or_exp") != std::string::npos, log.c_str());

    std::vector<std::string> commands = update.servers.ftp.Commands();
    std::vector<std::string> expected{"patch1.zip", "patch2.zip"};
    if (withKey) expected = {"patch1.zip", "patch1.zip.minisig", "patch2.zip", "patch2.zip.minisig"};
    QCOMPARE(Retrievals(commands), expected);
    bool asked = std::any_of(commands.begin(), commands.end(),
                             [](const std::string& c) { return c.find("minisig") != std::string::npos; });
    QCOMPARE(asked, withKey);
    for (size_t i = 1; i < commands.size(); ++i)
      if (commands[i].ends_with(".minisig")) QCOMPARE(commands[i - 1], std::string("PASV"));  // never REST

    std::string signedTime = at.install.Path("updatefile/.updater/signed-time");
    QCOMPARE(Exists(signedTime), withKey);
    QCOMPARE(Exists(at.install.Path("updatefile/patch2.zip.minisig")), false);
    if (withKey) {
      QCOMPARE(Exists(at.install.Path("updatefile/patch1.zip.minisig")), false);
      int64_t newest = std::max(Timestamp(vendor, "patch1.zip"), Timestamp(vendor, "patch2.zip"));
      QCOMPARE(ReadFile(signedTime), std::to_string(newest) + "\n");
      QVERIFY2(Says(run, "no archive is refused as older than what is installed") &&
                   run.output.find("signed-time: it is missing") != std::string::npos,
               run.output.c_str());
      // The support log keeps each verification.
      std::string supportLog = ReadFile(at.install.Path("updatefile/.updater/update.log"));
      for (const char* archive : {"patch1.zip", "patch2.zip"})
        QVERIFY2(supportLog.find(std::string(" verify: ") + archive + ": good, signed ") != std::string::npos,
                 supportLog.c_str());
    }
  }

  // An update refused in the installation step installs nothing and
  // changes nothing outside updatefile/: with the main program running and
  // "reboot" yes, nothing is asked of the host library (so the main program
  // is not ended), no backup is made, afterUpdate is not called; the
  // failure is reported and the main program started again.
  // The archives that failed go with their signatures; a key that cannot be
  // used keeps them all.
  void RefusedUpdates_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("kept");
    const QStringList both{"patch1.zip", "patch1.zip.minisig", "patch2.zip", "patch2.zip.minisig"};
    QTest::newRow("an archive replaced after signing")
        << "replaced" << QStringList{"patch2.zip: the signature does not match the archive"}
        << QStringList{"patch2.zip", "patch2.zip.minisig"} << QStringList{"patch1.zip", "patch1.zip.minisig"};
    QTest::newRow("a genuine archive under another name")
        << "renamed" << QStringList{"patch2.zip: the signature is for patch1.zip"}
        << QStringList{"patch2.zip", "patch2.zip.minisig"} << QStringList{"patch1.zip", "patch1.zip.minisig"};
    QTest::newRow("older than what is installed")
        << "older"
        << QStringList{"patch1.zip: older than what is installed", "patch2.zip: older than what is installed"} << both
        << QStringList{};
    QTest::newRow("a malformed public_key") << "key"
                                            << QStringList{"patch1.zip: public_key in update.ini is not valid base64",
                                                           "patch2.zip: public_key in update.ini is not valid base64"}
                                            << QStringList{} << both;
  }

  void RefusedUpdates() {
    QFETCH(QString, damage);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, kept);
    Vendor vendor;
    QVERIFY2(!vendor.key.publicLine.empty(), vendor.key.failure.c_str());
    SignedUpdate update(vendor);
    Installation at;
    std::string key = vendor.key.publicLine;
    const std::string floor = "4102444800\n";  // 2100
    if (damage == "replaced") {
      update.servers.ftp.PutArchive("patch2.zip", ZippedOnWindows({{"Corvane.exe", "#!/bin/sh\necho evil\n"}}));
    } else if (damage == "renamed") {
      update.servers.ftp.PutArchive("patch2.zip", update.first);
      update.servers.ftp.PutArchive("patch2.zip.minisig", vendor.Sign("patch1.zip", update.first));
    } else if (damage == "older") {
      fs::create_directories(at.install.Path("updatefile/.updater"));
      WriteFile(at.install.Path("updatefile/.updater/signed-time"), floor);
    } else {
      key = "RW!!" + key.substr(4);
    }
    at.Velmora(2, "", "reboot=yes\n");
    at.UpdateIni(update.servers.Ini() + SecuritySection(key));
    LayOut(at);
    testing_support::SleepingChild mainProgram("/bin/sleep", at.install.Path("Corvane.exe"));
    const std::string before = Snapshot(at);

    Run run = RunUpdate(at, "1");
    VERIFY_RUN(run);
    QCOMPARE(run.boxes, QStringList{kUpdateFailed});
    QVERIFY2(SaysStatus(run, "更新失败！") && !SaysStatus(run, "更新完成！"), run.output.c_str());
    std::string supportLog = ReadFile(at.install.Path("updatefile/.updater/update.log"));
    for (const QString& line : lines) {
      QVERIFY2(Says(run, "update: " + line.toStdString()), run.output.c_str());
      QVERIFY2(supportLog.find(" failure: " + line.toStdString()) != std::string::npos, supportLog.c_str());
    }
    // Whether the main program still runs is not asked: another test's
    // updater may end every process of that name on this machine. The host
    // library saw no step after the downloads: not the "reboot" question
    // that comes with a running main program, not the backup.
    std::string log = at.Log();
    for (const char* step : {"getSysparameter", "imp_or_exp", "afterUpdate"})
      QVERIFY2(log.find(step) == std::string::npos, log.c_str());
    VERIFY_RELAUNCHED(at);
    QCOMPARE(Snapshot(at), before);
    for (const QString& name : deleted)
      QVERIFY2(!Exists(at.install.Path("updatefile/" + name.toStdString())), qPrintable(name));
    for (const QString& name : kept)
      QVERIFY2(Exists(at.install.Path("updatefile/" + name.toStdString())), qPrintable(name));
    if (damage == "older") QCOMPARE(ReadFile(at.install.Path("updatefile/.updater/signed-time")), floor);
  }

  // What the worker refuses with a key set: a signature the file server
  // does not list is a missing archive, an archive may not bear a
  // signature's name, and a signature over 4 KB ends the transfer. Nothing
  // is installed.
  void WorkerRefusals_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("said");
    QTest::newRow("a signature not on the file server")
        << "missing" << kIncomplete << "the archive \"patch2.zip\" or its signature is not on the file server";
    QTest::newRow("an archive named like a signature")
        << "named" << kIncomplete << "the archive \"patch1.zip.MINISIG\" or its signature is not on the file server";
    QTest::newRow("a signature larger than 4 KB")
        << "large" << kFileServerFailed << "the signature patch2.zip.minisig is larger than 4096 bytes";
  }

  void WorkerRefusals() {
    QFETCH(QString, fault);
    QFETCH(QString, box);
    QFETCH(QString, said);
    Vendor vendor;
    QVERIFY2(!vendor.key.publicLine.empty(), vendor.key.failure.c_str());
    std::string first = FirstArchive();
    std::string firstName = fault == "named" ? "patch1.zip.MINISIG" : "patch1.zip";
    Servers servers({{firstName, first}, {"patch2.zip", SecondArchive()}});
    servers.ftp.PutArchive(firstName + ".minisig", vendor.Sign(firstName, first));
    if (fault == "large")
      servers.ftp.PutArchive("patch2.zip.minisig",
                             vendor.Sign("patch2.zip", SecondArchive()) + std::string(5000, '\n'));
    else if (fault == "named")
      servers.ftp.PutArchive("patch2.zip.minisig", vendor.Sign("patch2.zip", SecondArchive()));
    Installation at;
    at.Velmora(2);
    at.UpdateIni(servers.Ini() + SecuritySection(vendor.key.publicLine));
    LayOut(at);

    Run run = RunUpdate(at, "1");
    VERIFY_RUN(run);
    QCOMPARE(run.boxes, QStringList{box});
    QVERIFY2(run.output.find(said.toStdString()) != std::string::npos, run.output.c_str());
    QCOMPARE(Read(at, "data/readme.txt"), std::string("1.0 readme"));
    if (fault != "large") QVERIFY(Retrievals(servers.ftp.Commands()).empty());
    VERIFY_RELAUNCHED(at);
  }

  // The floor across runs: the archives of one run may be signed in any
  // order; the newest time is kept; a later archive signed before it is
  // refused and deleted; one signed at the same time installs.
  void OlderArchivesAcrossRuns() {
    Vendor vendor;
    QVERIFY2(!vendor.key.publicLine.empty(), vendor.key.failure.c_str());
    std::string first = Zipped({{"a.txt", "1"}});
    std::string second = Zipped({{"b.txt", "2"}});
    Servers servers({{"patch1.zip", first}, {"patch2.zip", second}});
    servers.ftp.PutArchive("patch1.zip.minisig",
                           vendor.Sign("patch1.zip", first, Vendor::SignedAt("2000", "patch1.zip")));
    servers.ftp.PutArchive("patch2.zip.minisig",
                           vendor.Sign("patch2.zip", second, Vendor::SignedAt("1500", "patch2.zip")));
    Installation at;
    at.Velmora(2);
    at.UpdateIni(servers.Ini() + SecuritySection(vendor.key.publicLine));
    Run run = RunUpdate(at, "0");
    VERIFY_RUN(run);
    QCOMPARE(Read(at, "b.txt"), std::string("2"));
    QCOMPARE(ReadFile(at.install.Path("updatefile/.updater/signed-time")), std::string("2000\n"));

    // The next update, signed a second before the newest installed.
    InfoServer info("patch3.zip\r\n");
    std::string third = Zipped({{"a.txt", "3"}});
    servers.ftp.PutArchive("patch3.zip", third);
    servers.ftp.PutArchive("patch3.zip.minisig",
                           vendor.Sign("patch3.zip", third, Vendor::SignedAt("1999", "patch3.zip")));
    at.UpdateIni(info.IniSection() + servers.ftp.IniSection() + SecuritySection(vendor.key.publicLine));
    run = RunUpdate(at, "0");
    VERIFY_RUN(run);
    QVERIFY2(Says(run, "update: patch3.zip: older than what is installed"), run.output.c_str());
    QCOMPARE(Read(at, "a.txt"), std::string("1"));
    QVERIFY(!Exists(at.install.Path("updatefile/patch3.zip")));

    // Signed again at the time installed: not older.
    servers.ftp.PutArchive("patch3.zip.minisig",
                           vendor.Sign("patch3.zip", third, Vendor::SignedAt("2000", "patch3.zip")));
    run = RunUpdate(at, "0");
    VERIFY_RUN(run);
    QCOMPARE(Read(at, "a.txt"), std::string("3"));
    QCOMPARE(ReadFile(at.install.Path("updatefile/.updater/signed-time")), std::string("2000\n"));
  }

 private:
  // The time minisign wrote into the trusted comment of name's signature.
  static int64_t Timestamp(const Vendor& vendor, const std::string& name) {
    std::string signature = ReadFile(vendor.dir / (name + ".minisig"));
    size_t start = signature.find("timestamp:") + 10;
    return std::stoll(signature.substr(start, signature.find('\t', start) - start));
  }
};

QTEST_MAIN(SignedUpdateTest)
#include "signed_update_test.moc"
