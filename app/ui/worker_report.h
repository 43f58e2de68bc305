// The transfer worker's reports to the Qt window: each one that touches the
// window or the session's state of the user-interface thread goes there as
// a queued call, in the order made, and reaches the window's handler of
// idftp1's events or the session; what the timer reads (TransferDone,
// DownloadedCount) is written at once. No method of the window runs on the
// worker's thread.
#pragma once

#include "app/update/transfer/transfer_report.h"

namespace app {

class TformUpdate;
class UpdateSession;

class QueuedReport : public TransferReport {
 public:
  QueuedReport(TformUpdate& form, UpdateSession& session) : form_(form), session_(session) {}

  void Started() override;
  void Counting(int number, int total) override;
  void Transferring(const std::string& name, int32_t size) override;
  void WorkBegin(int64_t countMax) override;
  void Work(int64_t count) override;
  void WorkEnd() override;
  void Downloaded() override;
  void Ask(const std::string& text, const std::string& caption, uint32_t flags, const WorkerControl& worker,
           std::function<void()> answered) override;
  void Done() override;

 private:
  // Runs call on the user-interface thread, after what was queued before.
  void Queue(std::function<void()> call);

  TformUpdate& form_;
  UpdateSession& session_;
};

}  // namespace app
