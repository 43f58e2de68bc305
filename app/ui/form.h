// The updater's one window, TformUpdate: a small fixed layout, the progress
// bar pb1 above the status line lblCurStatus, and the timer tmr1. A silent
// run ("0") keeps it hidden; an interactive run ("1") shows it once
// FormCreate has run.
//
// The window only shows; the update itself is its UpdateSession. Every
// event handler keeps the name its component gives it and hands the event
// to the session: the form's own (FormCreate, FormCloseQuery, FormClose),
// tmr1's, socketClient1's and idftp1's (bound to the services in the
// constructor), and the worker's progress, which reaches the window through
// its QueuedReport on the user-interface thread.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/ui_services.h"
#include "app/ui/worker_report.h"
#include "app/update/update_session.h"
#include "app/update/update_view.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace app {

class TformUpdate : public QWidget, public UpdateView, public InfoExchangeEvents, public FileServerEvents {
 public:
  // commandLine: the parameters after the program name (GBK).
  TformUpdate(UpdaterServices services, std::vector<std::string> commandLine);
  ~TformUpdate() override;

  // The form's creation handler; runs once, before the main loop.
  void FormCreate();

  // socketClient1's events.
  void socketClient1Connecting() override;
  void socketClient1Connect() override;
  void socketClient1Read(const std::string& reply) override;
  void socketClient1Error() override;

  // idftp1's events: the login inside connectFTP, then the progress of the
  // worker's transfers, on the user-interface thread.
  void idftp1AfterClientLogin() override;
  void idftp1WorkBegin(int64_t AWorkCountMax);
  void idftp1Work(int64_t AWorkCount);
  void idftp1WorkEnd();

  void tmr1Timer();

  // Closing: may refuse while the worker runs; closing ends the updater.
  void FormCloseQuery(bool& CanClose);
  void FormClose();

  UpdateSession& Session() { return session_; }
  // How the transfer worker reports to this window.
  TransferReport& Report() { return report_; }

  // What the session shows through (UpdateView).
  void ShowStatus(const std::string& text) override;
  std::string Status() const override;
  void SetProgressMaximum(int maximum) override;
  void SetProgressPosition(int position) override;
  void FillProgress() override;
  int Ask(const std::string& text, const std::string& caption, uint32_t flags, BoxOwner owner) override;
  void ShowWindow() override;
  void EnableWindow(bool enabled) override;
  void CloseWindow() override;
  void EndProgram() override;
  void StartTimer() override;
  void StopTimer() override;

  // Components.
  QProgressBar* pb1 = nullptr;
  QLabel* lblCurStatus = nullptr;
  QTimer* tmr1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void PlaceWindow();

  UpdaterServices services_;
  // Declared before the session: the session's worker reports through it
  // until the session has stopped it.
  QueuedReport report_;
  UpdateSession session_;
  bool closed_ = false;
  bool deciding_ = false;  // a close request is being decided (FormCloseQuery runs)
  bool closeRequestedWhileDeciding_ = false;
  bool placed_ = false;
};

}  // namespace app
