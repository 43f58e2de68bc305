// Closing: the question while the worker runs, the worker's pause and stop,
// and the relaunch of the main program (started for real, detached).
#include <sys/socket.h>
#include <unistd.h>

#include <QtTest>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/ui/form.h"
#include "app/update/texts.h"
#include "platform/ui_hooks.h"
#include "tests/app/app_support.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"

using namespace app;
using namespace app_testing;
using testing_support::Eventually;
using testing_support::WriteFile;

namespace {

// A form past FormCreate in mode 2, with no exchange running.
struct ClosingSetup {
  explicit ClosingSetup(const std::string& runMode) {
    install.PlaceHostLibrary();
    install.WriteVelmoraIni("mode=2\n");
    scripted.mainProgram->windowOpen = true;
    form = std::make_unique<TformUpdate>(scripted.Services(), std::vector<std::string>{runMode});
    form->FormCreate();
  }
  InstallationDir install;
  Scripted scripted;
  std::unique_ptr<TformUpdate> form;
};

// A worker that transfers in small steps until it is stopped.
struct CountingJob {
  std::atomic<int> steps{0};
  std::atomic<bool> sawStop{false};
  TWorkerThread::Job Job(UpdateSession& session) {
    return [this, &session](WorkerControl& control) {
      session.TransferStarted();
      while (control.Checkpoint()) {
        ++steps;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      sawStop = true;
    };
  }
  // Starts the job as the form's worker and waits until it transfers.
  bool StartedOn(TformUpdate& form) {
    UpdateSession& session = form.Session();
    return session.StartWorker(Job(session)) && Eventually([&] { return !session.State().TransferDone && steps > 0; });
  }
};

}  // namespace

class ClosingTest : public QObject {
  Q_OBJECT

 private slots:
  void QuestionWhileWorkerRuns() {
    ClosingSetup setup("1");
    TformUpdate& form = *setup.form;
    form.show();
    CountingJob job;
    QVERIFY(job.StartedOn(form));

    int stepsWhileAsking = -1;
    bool parkedWhileAsking = false;
    setup.scripted.messages->answer = [&](const ShownMessage&) {
      parkedWhileAsking = Eventually([&] { return form.Session().Worker()->Parked(); });
      stepsWhileAsking = job.steps;
      return platform::IDCANCEL;
    };
    QVERIFY(!form.close());
    QVERIFY(parkedWhileAsking);
    QVERIFY(form.isVisible());
    QCOMPARE(setup.scripted.messages->shown.size(), size_t{1});
    const ShownMessage& question = setup.scripted.messages->shown[0];
    QCOMPARE(question.text, std::string(texts::kMsgConfirmQuit));
    QCOMPARE(question.caption, std::string(texts::kCaptionQuitUpdate));
    QCOMPARE(question.flags, platform::MB_OKCANCEL | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    // Cancel: the worker goes on from where it was paused.
    QVERIFY(Eventually([&] { return job.steps > stepsWhileAsking + 5; }));
    QVERIFY(!form.Session().Worker()->Finished());
    QVERIFY(setup.scripted.mainProgram->lookedFor.empty());
    QVERIFY(!form.Session().ApplicationTerminated());

    // OK: the window closes, the worker is stopped, the updater ends.
    setup.scripted.messages->answer = [](const ShownMessage&) { return platform::IDOK; };
    QVERIFY(form.close());
    QCOMPARE(setup.scripted.messages->shown.size(), size_t{2});
    QVERIFY(form.Session().Worker()->Finished());
    QVERIFY(job.sawStop);
    QVERIFY(!form.isVisible());
    QVERIFY(form.Session().ApplicationTerminated());
    const UpdateState& state = form.Session().State();
    QCOMPARE(state.UploadList.Count() + state.DownloadList.Count() + state.RequestLines.Count(), 0);
    QCOMPARE(setup.scripted.mainProgram->lookedFor, std::vector<std::string>{texts::kMainWindowTitle});
  }

  // The worker ends and its step asks for the close while the question is
  // open: that close is not lost, whatever the user answers afterwards.
  void CloseRequestedWhileAsking() {
    ClosingSetup setup("1");
    TformUpdate& form = *setup.form;
    form.show();
    CountingJob job;
    QVERIFY(job.StartedOn(form));
    setup.scripted.messages->answer = [&](const ShownMessage&) {
      form.Session().TransferFinished();
      form.Session().CloseForm();
      return platform::IDCANCEL;
    };
    form.Session().CloseForm();
    QCOMPARE(setup.scripted.messages->shown.size(), size_t{1});
    QVERIFY(!form.isVisible());
    QVERIFY(form.Session().ApplicationTerminated());
    QVERIFY(form.Session().Worker()->Finished());
    QCOMPARE(setup.scripted.mainProgram->lookedFor.size(), size_t{1});
  }

  void NoQuestion_data() {
    QTest::addColumn<QString>("runMode");
    QTest::addColumn<QString>("worker");
    QTest::newRow("silent run, worker transferring") << "0" << "running";
    QTest::newRow("interactive, before the worker") << "1" << "none";
    QTest::newRow("interactive, worker ended") << "1" << "ended";
  }

  void NoQuestion() {
    QFETCH(QString, runMode);
    QFETCH(QString, worker);
    ClosingSetup setup(runMode.toStdString());
    CountingJob job;
    if (worker == "running") {
      QVERIFY(job.StartedOn(*setup.form));
    }
    UpdateSession& session = setup.form->Session();
    if (worker == "ended") {
      QVERIFY(session.StartWorker([&session](WorkerControl&) {
        session.TransferStarted();
        session.TransferFinished();
      }));
      QVERIFY(Eventually([&] { return session.Worker()->Finished(); }));
    }
    QVERIFY(setup.form->close());
    QVERIFY(setup.scripted.messages->shown.empty());
    QVERIFY(!session.Worker() || session.Worker()->Finished());
    QCOMPARE(setup.scripted.mainProgram->lookedFor.size(), size_t{1});
  }

  // A stop breaks a read that blocks, through the job's shutdown action.
  void StopBreaksBlockedRead() {
    int sockets[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    std::atomic<long> readResult{-2};
    std::atomic<bool> checkpointAfterStop{true};
    std::atomic<bool> reading{false};
    {
      TWorkerThread worker([&](WorkerControl& control) {
        control.SetShutdownAction([fd = sockets[0]] { ::shutdown(fd, SHUT_RDWR); });
        char byte = 0;
        reading = true;
        readResult = ::read(sockets[0], &byte, 1);
        control.ClearShutdownAction();
        checkpointAfterStop = control.Checkpoint();
      });
      QVERIFY(Eventually([&] { return reading.load(); }));
      worker.Stop();
      worker.Join();
      QVERIFY(worker.Finished());
    }
    QCOMPARE(readResult.load(), 0L);
    QVERIFY(!checkpointAfterStop);
    ::close(sockets[0]);
    ::close(sockets[1]);
  }

  // No window titled "砚溪" (no display at all): the main program is started
  // from the installation directory, found whatever the case of its name.
  void RelaunchStartsMainProgram() {
    testing_support::ScopedEnvironment noDisplay("DISPLAY", std::nullopt);
    {
      InstallationDir install;
      install.PlaceHostLibrary();
      install.WriteVelmoraIni("mode=4\n");
      WriteFile(install.Path("Corvane.exe"), "#!/bin/sh\necho \"$PWD\" > started.txt\n");
      std::filesystem::permissions(install.Path("Corvane.exe"), std::filesystem::perms::owner_all);
      Scripted scripted;
      scripted.mainProgram->reallyStart = true;
      TformUpdate form(scripted.Services(), {"1"});
      form.FormCreate();
      QCOMPARE(scripted.mainProgram->started, std::vector<std::string>{install.Dir().Internal() + "\\Corvane.exe"});
      QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(install.Path("started.txt")), 10000);
      QTRY_COMPARE_WITH_TIMEOUT(testing_support::ReadFile(install.Path("started.txt")), install.Dir().Path() + "\n",
                                10000);
    }
  }
};

QTEST_MAIN(ClosingTest)
#include "closing_test.moc"
