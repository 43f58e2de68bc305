// The support log of every run, end to end with the real program: the
// events of a run in order with their reasons, only whole lines, and never
// the password.
#include <QtTest>
#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/app/servers.h"
#include "tests/app/update_run.h"
#include "tests/support/ini_sections.h"
#include "tests/support/run_command.h"

using namespace app_testing;
using testing_support::ReadFile;

namespace {

std::vector<std::string> LogLines(const Installation& at) {
  std::string path = at.install.Path("updatefile/.updater/update.log");
  std::vector<std::string> lines;
  std::istringstream in(Exists(path) ? ReadFile(path) : "");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "2026-12-15T13:45:01+08:00 4711 event: details"
const std::regex kLine(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d \d+ ([a-z]+): (.*)$)");

// The events of the lines, each "event: details", checked for their form.
std::vector<std::string> Events(const std::vector<std::string>& lines) {
  std::vector<std::string> events;
  for (const std::string& line : lines) {
    std::smatch match;
    if (!std::regex_match(line, match, kLine)) return {"malformed line: " + line};
    events.push_back(match[1].str() + ": " + match[2].str());
  }
  return events;
}

// Whether the events hold, in this order, one starting with each prefix.
bool InOrder(const std::vector<std::string>& events, const std::vector<std::string>& prefixes) {
  size_t next = 0;
  for (const std::string& event : events)
    if (next < prefixes.size() && event.starts_with(prefixes[next])) ++next;
  return next == prefixes.size();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

}  // namespace

class SupportLogTest : public QObject {
  Q_OBJECT

 private slots:
  void EventsOfARun_data() {
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("expected");  // prefixes of the events, in order
    QTest::newRow("an update that installs")
        << "installed"
        << QStringList{"start: mode 1 (interactive), version ", "exchange: server 127.0.0.1:", "connect: server ",
                       "login: server 127.0.0.1:", "upload: up.txt, 8 bytes, resumed from 0, ",
                       "download: patch1.zip, ", "install: patch1.zip, 2 entries, every one passed",
                       "install: 1 archives installed", "end: status 更新完成！, relaunch yes, "};
    QTest::newRow("a download that fails")
        << "dropped"
        << QStringList{"start: ", "exchange: ", "login: ",
                       "failure: the file-server transfer failed: ", "end: status 正在下载更新(2/2)"};
    QTest::newRow("a refused archive")
        << "refused"
        << QStringList{"start: ", "download: patch1.zip, ", "install: patch1.zip, 2 entries, failed",
                       "failure: patch1.zip: b.txt: bad CRC", "failure: patch1.zip could not be installed",
                       "install: patch1.zip is deleted", "end: status 更新失败！, relaunch yes, "};
  }

  void EventsOfARun() {
    QFETCH(QString, outcome);
    QFETCH(QStringList, expected);
    std::string archive = Zipped({{"a.txt", "new a"}, {"b.txt", "new b"}});
    // b.txt's CRC-32 in its central header (the name's last place; the name
    // follows the 46 fixed bytes, the CRC lies at 16).
    if (outcome == "refused") archive[archive.rfind("b.txt") - 46 + 16] ^= 1;
    FtpServerOptions options;
    if (outcome == "dropped") options.dropAfter = 10;
    FtpServer ftp(options);
    InfoServer info("patch1.zip\r\n");
    ftp.PutArchive("patch1.zip", archive);
    Installation at;
    at.Velmora(3, "up.txt");
    testing_support::WriteFile(at.install.Path("up.txt"), "uploaded");
    at.UpdateIni(info.IniSection() + ftp.IniSection());

    Run run = RunUpdate(at, "1");
    VERIFY_RUN(run);
    std::vector<std::string> lines = LogLines(at);
    std::vector<std::string> events = Events(lines);
    std::vector<std::string> prefixes;
    for (const QString& prefix : expected) prefixes.push_back(prefix.toStdString());
    QVERIFY2(InOrder(events, prefixes), Joined(events).c_str());
    std::string bytes = ReadFile(at.install.Path("updatefile/.updater/update.log"));
    QVERIFY(bytes.find(ftp.Password()) == std::string::npos);
  }

  // [log] enabled=0 turns it off; nothing else changes.
  void TurnedOff() {
    InfoServer info("");
    Installation at;
    at.Velmora(2);
    at.UpdateIni(info.IniSection() + testing_support::IniSection("log", {{"enabled", "0"}}));
    Run run = RunUpdate(at, "0");
    VERIFY_RUN(run);
    QVERIFY(!Exists(at.install.Path("updatefile/.updater/update.log")));
    QVERIFY(Exists(at.install.Path("updatefile/.updater")));
  }

  // Runs started together each write whole lines, their own process id
  // first; one of them logs that another run held the installation.
  void RunsTogetherWriteWholeLines() {
    InfoServer info("");
    Installation at;
    at.Velmora(2);
    at.UpdateIni(info.IniSection());
    std::string command;
    for (int i = 0; i < 4; ++i) command += "(" + UpdateCommand("0", "") + ") & ";
    auto together = testing_support::RunCommand(command + "wait", at.install.Dir().Path());
    QVERIFY2(together.exitCode == 0, together.output.c_str());
    std::vector<std::string> events = Events(LogLines(at));
    QVERIFY2(!events.empty() && !events.front().starts_with("malformed"), Joined(events).c_str());
    QCOMPARE(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("start: "); }),
             4);
    QCOMPARE(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("end: "); }),
             4);
  }
};

QTEST_MAIN(SupportLogTest)
#include "support_log_test.moc"
