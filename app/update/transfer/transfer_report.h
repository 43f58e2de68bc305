// How the transfer worker reports, from its own thread: the worker touches
// no window and no state of the session but through this. The window's
// implementation (app/ui/worker_report.h) hands each report to the
// user-interface thread; what the installation's timer reads
// (TransferDone, DownloadedCount) is written at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace app {

class WorkerControl;

class TransferReport {
 public:
  virtual ~TransferReport() = default;

  // The worker has begun: TransferDone false and DownloadedCount 0, then
  // the timer starts (unless the worker was stopped by then).
  virtual void Started() = 0;
  // Before a transfer: its number among all uploads and downloads, counted
  // from 1, on the status line.
  virtual void Counting(int number, int total) = 0;
  // The file being transferred (CurrentFile) and the server's size of it
  // (CurrentFileSize, at least 1); an empty name and 0 for a transfer that
  // the bar does not show.
  virtual void Transferring(const std::string& name, int32_t size) = 0;
  // idftp1's progress events, at a bounded rate: the size a transfer
  // announces (0 but for uploads), the bytes moved so far, the end.
  virtual void WorkBegin(int64_t countMax) = 0;
  virtual void Work(int64_t count) = 0;
  virtual void WorkEnd() = 0;
  // One more archive has arrived (DownloadedCount).
  virtual void Downloaded() = 0;
  // A message box on the user-interface thread, shown unless the worker was
  // stopped by then; answered runs once it is dismissed or passed over.
  virtual void Ask(const std::string& text, const std::string& caption, uint32_t flags,
                   const WorkerControl& worker, std::function<void()> answered) = 0;
  // The worker ends: TransferDone true, after everything else.
  virtual void Done() = 0;
};

}  // namespace app
