#include "app/entry.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/ui/form.h"
#include "app/update/install/install_journal.h"
#include "app/update/installation_paths.h"
#include "app/update/install/run_lock.h"
#include "app/update/settings.h"
#include "app/update/texts.h"
#include "app/update/update_log.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"

namespace app {

bool IsRunMode(const std::vector<std::string>& parameters) {
  return !parameters.empty() && (parameters[0] == "0" || parameters[0] == "1");
}

namespace {

// The support log of this run, from its start to its end, also when the
// run ends early.
class LoggedRun {
 public:
  LoggedRun(const std::string& installDir, const std::string& runMode) : started_(std::chrono::steady_clock::now()) {
    update_log::Start(installDir, LoadSettings(installDir).logEnabled);
    update_log::Write("start", "mode " + runMode + (runMode == "1" ? " (interactive)" : " (silent)") +
                                   ", version " UPDATER_VERSION ", in " + platform::ToOsPath(installDir));
  }
  ~LoggedRun() {
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started_;
    char total[32];
    std::snprintf(total, sizeof total, "%.1f s", seconds.count());
    update_log::Write("end", "status " + (status_.empty() ? std::string("(none)") : update_log::Shown(status_)) +
                                 ", relaunch " + (relaunched_ ? "yes" : "no") + ", " + total);
    update_log::Stop();
  }
  LoggedRun(const LoggedRun&) = delete;
  LoggedRun& operator=(const LoggedRun&) = delete;

  void Ended(TformUpdate& form) {
    status_ = form.Status();
    relaunched_ = form.Session().Relaunched();
  }

 private:
  std::chrono::steady_clock::time_point started_;
  std::string status_;
  bool relaunched_ = false;
};

}  // namespace

int RunUpdater(const std::vector<std::string>& parameters, const UpdaterServices& services) {
  if (!IsRunMode(parameters)) return 0;
  std::string installDir = InstallDirOf(platform::GetCurrentDir());
  // One run at a time: a second one ends at once, without relaunching the
  // main program, and says so only when somebody watches.
  TRunLock lock;
  TRunLock::Outcome locked = lock.Take(installDir);
  LoggedRun logged(installDir, parameters[0]);
  if (locked == TRunLock::Outcome::kHeldElsewhere) {
    ReportFailure("another run of the updater is working in this installation");
    if (parameters[0] == "1")
      services.messages->Show(texts::kMsgAlreadyRunning, texts::kApplicationTitle, platform::MB_OK, nullptr);
    return 0;
  }
  // Before anything else, an installation that a killed run left half done
  // is put back (the host library itself may be one of its files).
  RestoreInterruptedInstallation(installDir);
  // The updater ends when its form closes or a step tells it to, never
  // because a message box of a silent run (with no window shown) closed.
  QApplication::setQuitOnLastWindowClosed(false);
  // The extraction engine's own messages go through the same boxes.
  platform::ScopedHook messageBoxes(platform::SetMessageBoxHook,
                                    [messages = services.messages](const std::string& text,
                                                                   const std::string& caption, uint32_t flags) {
                                      return messages->Show(text, caption, flags, nullptr);
                                    });
  // The engine drains the event queue while it extracts, so the window
  // stays painted; the installation step keeps anything from starting.
  platform::ScopedHook pump(platform::SetMessagePumpHook, [] { QCoreApplication::processEvents(); });

  auto form = std::make_unique<TformUpdate>(services, parameters);
  form->FormCreate();
  if (!form->Session().ApplicationTerminated()) {
    if (parameters[0] == "1") form->show();
    QApplication::exec();
  }
  logged.Ended(*form);
  form.reset();
  return 0;
}

}  // namespace app
