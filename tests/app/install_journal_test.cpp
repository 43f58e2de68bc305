// The installation journal: a run killed in the middle of an archive is put
// back at the next start, also by the real program; a torn record and a
// kept file without a record are left over from a crash and handled.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtTest>
#include <filesystem>

#include "app/update/install/install_journal.h"
#include "app/update/installation_paths.h"
#include "app/update/install/run_installation.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"
#include "tests/app/app_support.h"
#include "tests/support/file_modes.h"
#include "tests/support/captured_stderr.h"
#include "tests/support/run_command.h"

using namespace app;
using namespace app_testing;

using testing_support::ModeOf;

namespace {

namespace fs = std::filesystem;

// The installation before the update, and an archive that replaces two of
// its files (one read-only), adds a folder and ends with a large stored
// entry that replaces a file too, so that the engine pumps several times
// while it writes the replacing file beside the old one.
struct Interrupted {
  Interrupted() {
    install.Write("a.txt", "old a", 0444);
    install.Write("bin/run.sh", "#!/bin/sh\necho old\n", 0755);
    install.Write("zz-big.bin", "old big");
    install.Write("updatefile/.keep", "");
    bigEntry.assign(400000, 'z');
    std::optional<std::string> failed =
        ZipFiles(install.Path("updatefile/update.zip"), {{"a.txt", "new a"},
                                                         {"bin/run.sh", "#!/bin/sh\necho new\n"},
                                                         {"new/sub/n.txt", "new"},
                                                         {"zz-big.bin", bigEntry}});
    if (failed) qWarning("zip failed: %s", failed->c_str());
  }

  std::string InstallDir() const { return InstallDirOf(install.Dir().Internal()); }
  std::string Journal() const { return install.Path("updatefile/.updater/journal/records"); }

  // Extracts the archive under the journal in a child process that kills
  // itself with SIGKILL inside the big entry (once the journal holds its
  // record); returns the signal that ended the child.
  int ExtractAndKillInside() const {
    pid_t child = ::fork();
    if (child == 0) {
      std::string journal = Journal();
      platform::SetMessagePumpHook([journal] {
        std::error_code ignored;
        if (fs::exists(journal, ignored) &&
            testing_support::ReadFile(journal).find("zz-big.bin") != std::string::npos)
          ::raise(SIGKILL);
      });
      zip::TZipExtractor extractor;
      SetUpForInstallation(extractor);
      extractor.Loaded();
      std::string installDir = InstallDir();
      TRunInstallation(extractor, installDir, UpdateFileDirOf(installDir)).Install({"update.zip"});
      ::_exit(0);  // not killed: the test fails below
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  void VerifyPutBack() const {
    QCOMPARE(install.Read("a.txt"), std::string("old a"));
    QCOMPARE(ModeOf(install.Path("a.txt")), 0444);
    QCOMPARE(install.Read("bin/run.sh"), std::string("#!/bin/sh\necho old\n"));
    QCOMPARE(ModeOf(install.Path("bin/run.sh")), 0755);
    QVERIFY(!fs::exists(install.Path("new")));
    QCOMPARE(install.Read("zz-big.bin"), std::string("old big"));
    QCOMPARE(UnfinishedFiles(), 0);
    QVERIFY(!fs::exists(install.Path("updatefile/.updater/journal")));
    QVERIFY(fs::exists(install.Path("updatefile/update.zip")));
  }

  // Files the engine was still writing beside the ones they replace.
  int UnfinishedFiles() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(install.Dir().Path()))
      if (entry.path().filename().string().starts_with(platform::kUniqueNamePrefix)) ++count;
    return count;
  }

  InstallationDir install;
  std::string bigEntry;
};

}  // namespace

class InstallJournalTest : public QObject {
  Q_OBJECT

 private slots:
  void KilledRunIsPutBackAtTheNextStart() {
    Interrupted run;
    QCOMPARE(run.ExtractAndKillInside(), SIGKILL);
    // Killed half way: the first files are new, the journal is there.
    QCOMPARE(run.install.Read("a.txt"), std::string("new a"));
    QCOMPARE(run.install.Read("new/sub/n.txt"), std::string("new"));
    QCOMPARE(run.UnfinishedFiles(), 1);
    QVERIFY(fs::exists(run.Journal()));

    RestoreInterruptedInstallation(run.InstallDir());
    run.VerifyPutBack();
  }

  // The real program puts the installation back before anything else: here
  // the host library ends a silent run at once (mode 0).
  void TheProgramPutsItBackFirst() {
    Interrupted run;
    run.install.PlaceHostLibrary();
    run.install.WriteVelmoraIni("mode=0\n");
    QCOMPARE(run.ExtractAndKillInside(), SIGKILL);
    auto result = testing_support::RunCommand(testing_support::ShellQuote(UPDATE_EXE) + " 0", run.install.Dir().Path());
    QVERIFY2(result.exitCode == 0, result.output.c_str());
    run.VerifyPutBack();
    QVERIFY(run.install.Read("velmora.log").find("beforeUpdate") != std::string::npos);  // and then it ran
  }

  // What a crash can leave: a kept file whose record never got written, and
  // a record cut short. Neither is acted on; the complete records are.
  void TornRecordAndStrayKeptFile() {
    InstallationDir install;
    install.Write("a.txt", "old a");
    install.Write("b.txt", "old b");
    install.Write("updatefile/.keep", "");
    std::string installDir = InstallDirOf(install.Dir().Internal());
    TInstallJournal journal(installDir, UpdateFileDirOf(installDir));
    journal.Begin();
    journal.RecordFile(installDir + "a.txt");
    journal.RecordFile(installDir + "c.txt");
    // The engine replaces a.txt (a new inode) and creates c.txt.
    fs::remove(install.Path("a.txt"));
    install.Write("a.txt", "new a");
    install.Write("c.txt", "new c");
    // Then a crash: b.txt kept but not recorded, and a torn record.
    fs::create_hard_link(install.Path("b.txt"), install.Path("updatefile/.updater/journal/2.old"));
    testing_support::WriteFile(install.Path("updatefile/.updater/journal/records"),
                               testing_support::ReadFile(install.Path("updatefile/.updater/journal/records")) +
                                   "R 0644 2 5 b.t");

    RestoreInterruptedInstallation(installDir);
    QCOMPARE(install.Read("a.txt"), std::string("old a"));
    QCOMPARE(install.Read("b.txt"), std::string("old b"));
    QCOMPARE(install.Read("c.txt"), std::string("<missing>"));
    QVERIFY(!fs::exists(install.Path("updatefile/.updater/journal")));
  }

  // The journal carries out only records that are whole, carry a matching
  // digest, and name a relative path inside the installation and outside
  // the updater's folder; permission bits come back as 0777 at most. The
  // others are passed over and said on standard error; the sound records
  // around them still count.
  void OnlySoundRecordsInsideTheInstallationAreCarriedOut() {
    testing_support::ScratchDir root;
    InstallationDir current;  // the current directory, elsewhere
    std::string installDir = InstallDirOf(root.Internal()) + "inst\\";
    auto at = [&root](const std::string& name) { return root / ("inst/" + name); };
    auto write = [](const std::string& path, const std::string& content) {
      fs::create_directories(fs::path(path).parent_path());
      testing_support::WriteFile(path, content);
    };
    write(root / "victim.txt", "outside, absolute");
    write(root / "sibling.txt", "outside, through ..");
    write(at("updatefile/.updater/lock"), "");
    write(at("tool.sh"), "new tool");
    write(at("created.txt"), "created by the run");
    write(at("damaged.txt"), "its record is damaged");
    write(at("updatefile/.updater/journal/0.old"), "old tool");
    fs::permissions(at("updatefile/.updater/journal/0.old"), fs::perms(0644));
    std::string absolute = platform::FromOsPath(root / "victim.txt");
    std::string damaged = TInstallJournal::FormatRecord('C', 0, 4, "damaged.txt");
    damaged[damaged.size() - 2] ^= 1;  // the digest's last digit
    std::string records = TInstallJournal::FormatRecord('R', 04755, 0, "tool.sh") +
                          TInstallJournal::FormatRecord('C', 0, 1, absolute) +
                          TInstallJournal::FormatRecord('C', 0, 2, "..\\sibling.txt") +
                          TInstallJournal::FormatRecord('C', 0, 3, "updatefile\\.updater\\lock") + damaged +
                          TInstallJournal::FormatRecord('X', 0, 5, "created.txt") +
                          TInstallJournal::FormatRecord('C', 0, 6, "created.txt");
    testing_support::WriteFile(at("updatefile/.updater/journal/records"), records);

    testing_support::CapturedStderr stderrText;
    RestoreInterruptedInstallation(installDir);
    std::string said = stderrText.Text();

    QCOMPARE(testing_support::ReadFile(at("tool.sh")), std::string("old tool"));
    QCOMPARE(ModeOf(at("tool.sh")), 0755);
    QVERIFY(!fs::exists(at("created.txt")));
    QCOMPARE(testing_support::ReadFile(root / "victim.txt"), std::string("outside, absolute"));
    QCOMPARE(testing_support::ReadFile(root / "sibling.txt"), std::string("outside, through .."));
    QVERIFY(fs::exists(at("updatefile/.updater/lock")));
    QCOMPARE(testing_support::ReadFile(at("damaged.txt")), std::string("its record is damaged"));
    QVERIFY(!fs::exists(at("updatefile/.updater/journal")));
    for (const char* reason : {"is not relative", "leads outside the installation", "lies in the updater's folder",
                               "a damaged record", "an unknown kind of record"})
      QVERIFY2(said.find(reason) != std::string::npos, said.c_str());
  }

  // A dropped journal puts nothing back, and a directory the archive created
  // that now holds a file of someone else's stays.
  void DroppedJournalAndForeignFiles() {
    InstallationDir install;
    install.Write("updatefile/.keep", "");
    std::string installDir = InstallDirOf(install.Dir().Internal());
    {
      TInstallJournal journal(installDir, UpdateFileDirOf(installDir));
      journal.Begin();
      journal.RecordFile(installDir + "d\\x.txt");
      install.Write("d/x.txt", "x");
      QVERIFY(journal.Drop());
      QVERIFY(!journal.Exists());
      RestoreInterruptedInstallation(installDir);
      QCOMPARE(install.Read("d/x.txt"), std::string("x"));
    }
    TInstallJournal journal(installDir, UpdateFileDirOf(installDir));
    journal.Begin();
    journal.RecordFile(installDir + "e\\f\\y.txt");
    install.Write("e/f/y.txt", "y");
    install.Write("e/other.txt", "someone else's");
    QVERIFY(journal.Restore());
    QVERIFY(!fs::exists(install.Path("e/f")));
    QCOMPARE(install.Read("e/other.txt"), std::string("someone else's"));
  }
};

QTEST_MAIN(InstallJournalTest)
#include "install_journal_test.moc"
