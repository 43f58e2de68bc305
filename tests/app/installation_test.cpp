// The installation step in process: archives made by Info-ZIP zip lie in
// updatefile\, the worker's results are set as a finished worker leaves
// them, and the timer ticks once. The host library is the demo library.
#include <QtTest>
#include <filesystem>

#include "app/ui/form.h"
#include "app/update/texts.h"
#include "platform/ui_hooks.h"
#include "tests/app/app_support.h"
#include "tests/support/archive_damage.h"
#include "tests/support/captured_stderr.h"
#include "tests/support/file_modes.h"
#include "tests/support/run_command.h"

using namespace app;
using namespace app_testing;
using testing_support::ReadFile;
using testing_support::WriteFile;

using testing_support::ArchiveDamage;
using testing_support::ModeOf;

namespace {

namespace fs = std::filesystem;

// An installation with the demo host library and a data folder to back up,
// a form past FormCreate in mode 2 (no exchange running), and archives made
// by zip in updatefile\.
class Installation {
 public:
  Installation(const std::string& runMode, const std::string& velmoraIni) : runMode_(runMode) {
    install.PlaceHostLibrary();
    install.WriteVelmoraIni("mode=2\n" + velmoraIni);
    Write("data/product.db", "product data");
    fs::create_directories(install.Path("updatefile"));
    scripted.mainProgram->running = false;
    scripted.mainProgram->windowOpen = false;
  }

  void Write(const std::string& name, const std::string& content, int mode = 0644) const {
    install.Write(name, content, mode);
  }
  std::string Read(const std::string& name) const { return install.Read(name); }

  // Makes updatefile/<name> from files with zip (a name ending in ".bin" is
  // stored, the others deflated) and adds it to the download list.
  void AddArchive(const std::string& name, const Files& files, ArchiveDamage damage = ArchiveDamage::kNone,
                  const std::string& damagedEntry = "") {
    std::string archive = install.Path("updatefile/" + name);
    std::optional<std::string> failed = ZipFiles(archive, files);
    QVERIFY2(!failed, failed.value_or("").c_str());
    std::string bytes = ReadFile(archive);
    QVERIFY2(testing_support::Damage(bytes, damage, damagedEntry), damagedEntry.c_str());
    WriteFile(archive, bytes);
    archives.push_back(name);
  }

  // The worker has ended with every archive downloaded; one tick.
  void Tick() {
    form = std::make_unique<TformUpdate>(scripted.Services(), std::vector<std::string>{runMode_});
    form->FormCreate();
    UpdateState& state = form->Session().State();
    for (const std::string& name : archives) state.DownloadList.Add(Gbk(name));
    state.DownloadedCount = static_cast<int32_t>(archives.size());
    state.TransferDone = true;
    form->tmr1Timer();
  }

  bool HostLibraryCalled(const std::string& exportName) const {
    return ("\n" + Read("velmora.log")).find("\n" + exportName + "\t") != std::string::npos;
  }
  bool ArchiveKept(const std::string& name) const { return fs::exists(install.Path("updatefile/" + name)); }
  bool JournalLeft() const { return fs::exists(install.Path("updatefile/.updater/journal")); }
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const ShownMessage& shown : scripted.messages->shown) captions.push_back(Utf8(shown.caption));
    return captions;
  }

  InstallationDir install;
  Scripted scripted;
  std::vector<std::string> archives;
  std::unique_ptr<TformUpdate> form;

 private:
  std::string runMode_;
  // The engine's own boxes reach the scripted ones, as the program routes them.
  platform::ScopedHook<platform::MessageBoxHook> engineBoxes_{
      platform::SetMessageBoxHook, [messages = scripted.messages](const std::string& text, const std::string& caption,
                                                                   uint32_t flags) {
        return messages->Show(text, caption, flags, nullptr);
      }};
};

}  // namespace

class InstallationTest : public QObject {
  Q_OBJECT

 private slots:
  void EveryArchiveInstalledInListOrder() {
    Installation setup("1", "");
    setup.Write("a.txt", "old a");
    setup.Write("readonly.txt", "old read-only", 0444);
    setup.Write("bin/tool.sh", "#!/bin/sh\necho old\n", 0755);
    setup.AddArchive("first.zip", {{"a.txt", "first a"},
                                   {"readonly.txt", "new read-only"},
                                   {"bin/tool.sh", "#!/bin/sh\necho new\n"},
                                   {"new/sub/n.txt", "new file"}});
    setup.AddArchive("second.zip", {{"a.txt", "second a"}});
    setup.Tick();
    TformUpdate& form = *setup.form;

    QCOMPARE(setup.Read("a.txt"), std::string("second a"));  // the later archive wins
    QCOMPARE(setup.Read("readonly.txt"), std::string("new read-only"));
    QCOMPARE(setup.Read("bin/tool.sh"), std::string("#!/bin/sh\necho new\n"));
    QCOMPARE(setup.Read("new/sub/n.txt"), std::string("new file"));
    QVERIFY(!setup.ArchiveKept("first.zip"));
    QVERIFY(!setup.ArchiveKept("second.zip"));
    QVERIFY(!setup.JournalLeft());
    QCOMPARE(setup.Read("backup/product.db"), std::string("product data"));
    QVERIFY(setup.HostLibraryCalled("imp_or_exp"));
    QVERIFY(setup.HostLibraryCalled("afterUpdate"));
    QVERIFY(!setup.HostLibraryCalled("getSysparameter"));  // the main program is not running

    QCOMPARE(Utf8(form.Status()), std::string("更新完成！"));
    QCOMPARE(setup.scripted.messages->shown.size(), size_t{1});
    QCOMPARE(Utf8(setup.scripted.messages->shown[0].text), std::string("您已经成功更新到最新版本！"));
    QCOMPARE(Utf8(setup.scripted.messages->shown[0].caption), std::string("更新成功！"));
    QVERIFY(form.isEnabled());
    QVERIFY(!form.Session().Installing());
    QVERIFY(!form.tmr1->isActive());
    QVERIFY(form.Session().ApplicationTerminated());             // the form closed
    QCOMPARE(setup.scripted.mainProgram->started.size(), size_t{1});  // relaunched
  }

  void RunningMainProgram_data() {
    QTest::addColumn<QString>("runMode");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("reboot");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("terminated");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("captions");  // of the boxes shown, in order
    const QString done = "更新成功！";
    const QString question = "程序退出";
    QTest::newRow("interactive, yes: ended without a question") << "1" << true << "yes" << 0 << false << true << true
                                                                << QStringList{done};
    QTest::newRow("silent, yes, answered Yes: ended, turns interactive")
        << "0" << true << "yes" << platform::IDYES << true << true << true << QStringList{question, done};
    QTest::newRow("silent, yes, answered No: nothing installed")
        << "0" << true << "yes" << platform::IDNO << true << false << false << QStringList{question};
    QTest::newRow("interactive, YES is not yes: installed while it runs")
        << "1" << true << "YES" << 0 << false << false << true << QStringList{done};
    QTest::newRow("silent, no: installed while it runs") << "0" << true << "no" << 0 << false << false << true
                                                         << QStringList{};
    QTest::newRow("not running, yes: nothing asked") << "0" << false << "yes" << 0 << false << false << true
                                                     << QStringList{};
  }

  void RunningMainProgram() {
    QFETCH(QString, runMode);
    QFETCH(bool, running);
    QFETCH(QString, reboot);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, terminated);
    QFETCH(bool, installed);
    QFETCH(QStringList, captions);
    Installation setup(runMode.toStdString(), "reboot=" + reboot.toStdString() + "\n");
    // The main program's window is open while it runs; ending it closes it.
    setup.scripted.mainProgram->running = running;
    setup.scripted.mainProgram->windowOpen = running;
    std::vector<bool> visibleWhenShown;
    setup.scripted.messages->answer = [answer, &visibleWhenShown, &setup](const ShownMessage&) {
      visibleWhenShown.push_back(setup.form->isVisible());
      return answer;
    };
    setup.Write("a.txt", "old a");
    setup.AddArchive("update.zip", {{"a.txt", "new a"}});
    setup.Tick();
    TformUpdate& form = *setup.form;

    QStringList shown;
    for (const std::string& caption : setup.Captions()) shown << QString::fromStdString(caption);
    QCOMPARE(shown, captions);
    if (asked) {
      const ShownMessage& question = setup.scripted.messages->shown.at(0);
      QCOMPARE(Utf8(question.text), std::string("更新下载完成，是否立即退出重启程序安装更新？"));
      QCOMPARE(question.flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
    }
    QCOMPARE(setup.HostLibraryCalled("getSysparameter"), running);
    QCOMPARE(setup.scripted.mainProgram->terminated.size(), size_t{terminated ? 1u : 0u});
    if (terminated) {
      QCOMPARE(setup.scripted.mainProgram->terminated[0], std::string("Corvane.exe"));
      QCOMPARE(form.Session().State().RunMode, std::string("1"));
      QVERIFY(visibleWhenShown.back());  // the final message with the window shown
    }
    QCOMPARE(setup.Read("a.txt"), std::string(installed ? "new a" : "old a"));
    QCOMPARE(setup.ArchiveKept("update.zip"), !installed);
    QCOMPARE(setup.HostLibraryCalled("imp_or_exp"), installed);
    QCOMPARE(setup.HostLibraryCalled("afterUpdate"), installed);
    QVERIFY(form.Session().ApplicationTerminated());
    // Started again only when it is not running (its window is not open).
    QCOMPARE(setup.scripted.mainProgram->started.size(), size_t{running && !terminated ? 0u : 1u});
  }

  void BackupFailureEndsWithoutInstallingOrRelaunching() {
    Installation setup("1", "backup=0\n");
    setup.Write("a.txt", "old a");
    setup.AddArchive("update.zip", {{"a.txt", "new a"}});
    setup.Tick();
    QCOMPARE(setup.Captions(), std::vector<std::string>{"更新失败"});
    QCOMPARE(Utf8(setup.scripted.messages->shown[0].text), std::string("备份失败:导出数据失败！"));
    QCOMPARE(setup.Read("a.txt"), std::string("old a"));
    QVERIFY(setup.ArchiveKept("update.zip"));
    QVERIFY(!setup.HostLibraryCalled("afterUpdate"));
    QVERIFY(setup.form->Session().ApplicationTerminated());
    QVERIFY(setup.scripted.mainProgram->lookedFor.empty());  // closing did not run
    QVERIFY(setup.scripted.mainProgram->started.empty());
  }

  void AfterUpdateFalseIsReportedAsFailed() {
    Installation setup("1", "after_update=0\n");
    setup.AddArchive("update.zip", {{"a.txt", "new a"}});
    setup.Tick();
    QCOMPARE(setup.Read("a.txt"), std::string("new a"));
    QCOMPARE(Utf8(setup.form->Status()), std::string("更新失败！"));
    QCOMPARE(setup.Captions(), std::vector<std::string>{"更新失败"});
    QCOMPARE(Utf8(setup.scripted.messages->shown[0].text), std::string("更新失败，请稍后再试！"));
    QCOMPARE(setup.scripted.mainProgram->started.size(), size_t{1});
  }

  // A run installs every archive or none. Any entry that does not pass, or
  // an archive the engine cannot read, puts back everything the run changed,
  // the archives before the failed one included: what they replaced is back
  // byte for byte with its bits, what they created is gone. The failed
  // archive is deleted when its own bytes are at fault (the next run fetches
  // it whole) and kept when this machine is; the others stay for the next
  // run. Standard error names the entry and why.
  void AFailedArchiveInstallsNothing_data() {
    QTest::addColumn<QString>("runMode");
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("entry");      // the entry damaged, last in the second archive
    QTest::addColumn<QString>("reported");   // what standard error says about it
    QTest::addColumn<bool>("deleted");       // the second archive is deleted
    QTest::addColumn<bool>("boxShown");      // the engine's own message box
    auto damage = [](ArchiveDamage d) { return static_cast<int>(d); };
    QTest::newRow("bad CRC") << "1" << damage(ArchiveDamage::kBadCrc) << "last.txt" << "2-broken.zip: last.txt: bad CRC"
                             << true << false;
    QTest::newRow("wrong size") << "1" << damage(ArchiveDamage::kWrongSize) << "last.bin"
                                << "2-broken.zip: last.bin: wrong size" << true << false;
    QTest::newRow("unknown method, interactive: the box is shown")
        << "1" << damage(ArchiveDamage::kUnknownMethod) << "last.bin"
        << "2-broken.zip: last.bin: method 12 (BZip2) is not supported" << true << true;
    QTest::newRow("AES, silent") << "0" << damage(ArchiveDamage::kAes) << "last.bin"
                                 << "2-broken.zip: last.bin: method 99 (AES) is not supported" << true << false;
    QTest::newRow("unknown method, silent: its text is the reason")
        << "0" << damage(ArchiveDamage::kUnknownMethod) << "last.bin"
        << "2-broken.zip: last.bin: Zip Error: last.bin: method 12 (BZip2) is not supported" << true << false;
    QTest::newRow("encrypted") << "1" << damage(ArchiveDamage::kEncrypted) << "last.txt"
                               << "2-broken.zip: last.txt: encrypted" << true << false;
    QTest::newRow("outside the installation")
        << "1" << damage(ArchiveDamage::kEscapingName) << "zz/last.txt" << "2-broken.zip: ../last.txt: outside the installation"
        << true << false;
    QTest::newRow("in the updater's folder")
        << "1" << damage(ArchiveDamage::kNone) << "updatefile/.updater/journal/records"
        << "2-broken.zip: updatefile/.updater/journal/records: inside the updater's folder updatefile" << true << false;
    QTest::newRow("cannot be created: kept") << "1" << damage(ArchiveDamage::kNone) << "blocked/last.txt"
                                             << "2-broken.zip: blocked/last.txt: cannot be created (Is a directory)"
                                             << false << false;
    QTest::newRow("data end early") << "1" << damage(ArchiveDamage::kDataEndEarly) << "last.bin"
                                    << "2-broken.zip: last.bin: Premature end of file reached" << true << false;
    QTest::newRow("corrupt Deflate data") << "1" << damage(ArchiveDamage::kCorruptDeflate) << "last.txt"
                                          << "2-broken.zip: last.txt: error" << true << false;
    QTest::newRow("not an archive") << "1" << damage(ArchiveDamage::kNotAnArchive) << "last.txt"
                                    << "2-broken.zip: Incomplete Zip File" << true << false;
  }

  void AFailedArchiveInstallsNothing() {
    QFETCH(QString, runMode);
    QFETCH(int, damage);
    QFETCH(QString, entry);
    QFETCH(QString, reported);
    QFETCH(bool, deleted);
    QFETCH(bool, boxShown);
    const std::string last = entry.toStdString();
    // Long enough for zip to deflate it rather than store it.
    std::string newLast;
    for (int i = 0; i < 100; ++i) newLast += "new last ";
    Installation setup(runMode.toStdString(), "");
    setup.Write("a.txt", "old a", 0444);
    setup.Write("keep/kept.txt", "kept");
    setup.Write("g.txt", "old g", 0640);
    // A folder where the file of the "cannot be created" row should go.
    fs::create_directories(setup.install.Path("blocked/last.txt"));
    setup.AddArchive("1-good.zip", {{"g.txt", "from the first archive"}, {"g-new/n.txt", "new"}});
    // zip stores the names in this map's order: the damaged entry is last.
    setup.AddArchive("2-broken.zip",
                     {{"a.txt", "new a"},
                      {"keep/added.txt", "added"},
                      {"k-new/sub/x.txt", "x"},
                      {"k-empty/", ""},
                      {last, newLast}},
                     static_cast<ArchiveDamage>(damage), last);
    setup.AddArchive("3-later.zip", {{"later.txt", "later"}});
    testing_support::CapturedStderr stderrText;
    setup.Tick();
    std::string said = stderrText.Text();

    QVERIFY2(said.find(reported.toStdString() + "\n") != std::string::npos, said.c_str());
    QCOMPARE(setup.Read("g.txt"), std::string("old g"));
    QCOMPARE(ModeOf(setup.install.Path("g.txt")), 0640);
    QCOMPARE(setup.Read("a.txt"), std::string("old a"));
    QCOMPARE(ModeOf(setup.install.Path("a.txt")), 0444);
    QCOMPARE(setup.Read("keep/kept.txt"), std::string("kept"));
    for (const char* gone : {"g-new", "keep/added.txt", "k-new", "k-empty", "later.txt", "last.txt", "last.bin",
                             "updatefile/.updater/journal/records"})
      QVERIFY2(!fs::exists(setup.install.Path(gone)), gone);
    QVERIFY(setup.ArchiveKept("1-good.zip"));
    QCOMPARE(setup.ArchiveKept("2-broken.zip"), !deleted);
    QVERIFY(setup.ArchiveKept("3-later.zip"));
    QVERIFY(!setup.JournalLeft());
    QVERIFY(!setup.HostLibraryCalled("afterUpdate"));
    QCOMPARE(Utf8(setup.form->Status()), std::string("更新失败！"));
    std::vector<std::string> captions;
    if (boxShown) captions.push_back("Zip Error");
    if (runMode == "1") captions.push_back("更新失败");
    QCOMPARE(setup.Captions(), captions);
    if (runMode == "1") QCOMPARE(Utf8(setup.scripted.messages->shown.back().text), std::string("更新失败，请稍后再试！"));
    QVERIFY(setup.form->isEnabled());
    QCOMPARE(setup.scripted.mainProgram->started.size(), size_t{1});
  }

  // The archives of a run are deleted only once the last one has
  // installed; the next run, with a sound archive in place of the deleted
  // one, installs them all.
  void TheNextRunInstallsWhatTheFailedOneKept() {
    Installation setup("1", "");
    setup.Write("a.txt", "old a");
    setup.AddArchive("1-good.zip", {{"g.txt", "from the first archive"}});
    setup.AddArchive("2-broken.zip", {{"a.txt", "new a"}}, ArchiveDamage::kBadCrc, "a.txt");
    setup.Tick();
    QVERIFY(setup.ArchiveKept("1-good.zip"));
    QVERIFY(!setup.ArchiveKept("2-broken.zip"));
    QCOMPARE(setup.Read("g.txt"), std::string("<missing>"));

    setup.archives = {"1-good.zip"};
    setup.AddArchive("2-broken.zip", {{"a.txt", "new a"}});
    setup.Tick();
    QCOMPARE(setup.Read("g.txt"), std::string("from the first archive"));
    QCOMPARE(setup.Read("a.txt"), std::string("new a"));
    QVERIFY(!setup.ArchiveKept("1-good.zip"));
    QVERIFY(!setup.ArchiveKept("2-broken.zip"));
    QCOMPARE(Utf8(setup.form->Status()), std::string("更新完成！"));
  }

  // While the engine lets the event loop run, the window takes no input and
  // a close by the user is refused; the step closes the form when done.
  void NoUserCloseWhileExtracting() {
    Installation setup("1", "");
    setup.AddArchive("update.zip", {{"a.txt", "new a"}, {"b.txt", "new b"}});
    int closesTried = 0;
    bool enabledMeanwhile = false;
    bool closedMeanwhile = false;
    platform::ScopedHook pump(platform::SetMessagePumpHook, [&] {
      if (setup.form == nullptr || !setup.form->Session().Installing()) return;
      ++closesTried;
      enabledMeanwhile = enabledMeanwhile || setup.form->isEnabled();
      setup.form->close();
      closedMeanwhile = closedMeanwhile || !setup.scripted.mainProgram->lookedFor.empty();
    });
    setup.Tick();
    QVERIFY(closesTried > 0);
    QVERIFY(!enabledMeanwhile);
    QVERIFY(!closedMeanwhile);
    QCOMPARE(setup.Read("b.txt"), std::string("new b"));
    QVERIFY(setup.HostLibraryCalled("afterUpdate"));
    QVERIFY(setup.form->Session().ApplicationTerminated());
    QCOMPARE(setup.scripted.mainProgram->started.size(), size_t{1});
  }

  void NothingDownloadedClosesTheForm() {
    Installation setup("1", "");
    setup.AddArchive("update.zip", {{"a.txt", "new a"}});
    setup.archives.clear();  // the worker found an archive missing: DownloadedCount 0
    setup.Tick();
    QVERIFY(setup.form->Session().ApplicationTerminated());
    QCOMPARE(setup.Read("a.txt"), std::string("<missing>"));
    QVERIFY(!setup.HostLibraryCalled("imp_or_exp"));
  }

  void NoTickDuringTheQuitQuestionOrWhileTheWorkerRuns() {
    Installation setup("1", "");
    setup.AddArchive("update.zip", {{"a.txt", "new a"}});
    setup.form = std::make_unique<TformUpdate>(setup.scripted.Services(), std::vector<std::string>{"1"});
    TformUpdate& form = *setup.form;
    form.FormCreate();
    UpdateState& state = form.Session().State();
    state.DownloadList.Add("update.zip");
    state.DownloadedCount = 1;
    state.TransferDone = false;
    form.tmr1Timer();  // the worker still runs
    QCOMPARE(setup.Read("a.txt"), std::string("<missing>"));
    QVERIFY(!form.Session().ApplicationTerminated());

    // The worker ends while the quit question is open: the tick inside the
    // question's loop must wait for its answer (Cancel here).
    bool tickedInside = false;
    setup.scripted.messages->answer = [&](const ShownMessage&) {
      state.TransferDone = true;
      form.tmr1Timer();
      tickedInside = true;
      return platform::IDCANCEL;
    };
    form.close();
    QVERIFY(tickedInside);
    QCOMPARE(setup.Read("a.txt"), std::string("<missing>"));
    QVERIFY(!form.Session().ApplicationTerminated());
    form.tmr1Timer();  // after the answer, the next tick installs
    QCOMPARE(setup.Read("a.txt"), std::string("new a"));
    QVERIFY(form.Session().ApplicationTerminated());
  }
};

QTEST_MAIN(InstallationTest)
#include "installation_test.moc"
