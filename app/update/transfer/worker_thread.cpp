/*
 * Implements the pause, stop and shutdown handshake around one mutex and one condition variable,
 * both held by WorkerControl and reached by TWorkerThread as a friend. The job calls Checkpoint,
 * RunUnlessStopped or WaitFor on its own thread. Pause, Resume, Stop and Wake change or announce
 * state from other threads on the same variable, so every waiter checks again. Stop runs the
 * shutdown action under that lock.
 */
#include "app/update/transfer/worker_thread.h"

#include <cstdio>
#include <exception>

#include "app/update/update_log.h"
#include "ftp/errors.h"

namespace app {

bool WorkerControl::Checkpoint() {
  std::unique_lock lock(mutex_);
  // parked_ is set and announced before each wait, and the loop checks again after every wake,
  // since Wake and Resume notify the same variable.
  while (paused_ && !stopped_) {
    parked_ = true;
    changed_.notify_all();
    changed_.wait(lock);
  }
  parked_ = false;
  return !stopped_;
}

bool WorkerControl::StopRequested() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

void WorkerControl::SetShutdownAction(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  shutdown_ = std::move(action);
  // A stop that came before the socket existed must still break its reads.
  if (stopped_ && shutdown_) shutdown_();
}

void WorkerControl::ClearShutdownAction() {
  std::lock_guard lock(mutex_);
  shutdown_ = nullptr;
}

bool WorkerControl::RunUnlessStopped(const std::function<void()>& step) {
  std::lock_guard lock(mutex_);
  if (stopped_) return false;
  // The step runs with the mutex held, so Stop blocks until it returns; the step must not call
  // back into this WorkerControl, whose mutex is already locked.
  step();
  return true;
}

bool WorkerControl::WaitFor(const std::function<bool()>& ready) {
  std::unique_lock lock(mutex_);
  // ready() is evaluated with the mutex held, so it too must not lock it.
  changed_.wait(lock, [&] { return stopped_ || ready(); });
  return !stopped_;
}

void WorkerControl::Wake() {
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

TWorkerThread::TWorkerThread(Job job, bool paused) {
  control_.paused_ = paused;
  thread_ = std::thread([this, job = std::move(job)] {
    // The job reports its own failures; anything that still escapes must not
    // take the process down from a thread, and is written out instead.
    try {
      job(control_);
    } catch (const std::exception& error) {
      ReportFailure(std::string("the transfer worker ended with an error: ") + error.what());
    } catch (...) {
      ReportFailure("the transfer worker ended with an unknown error");
    }
    // finished_ is set only after the job has returned or its failure was reported, under the
    // control mutex, and announced on changed_.
    std::lock_guard lock(control_.mutex_);
    finished_ = true;
    control_.changed_.notify_all();
  });
}

TWorkerThread::~TWorkerThread() {
  Stop();
  Join();
}

void TWorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TWorkerThread::Pause() {
  std::lock_guard lock(control_.mutex_);
  control_.paused_ = true;
}

void TWorkerThread::Resume() {
  std::lock_guard lock(control_.mutex_);
  control_.paused_ = false;
  control_.changed_.notify_all();
}

void TWorkerThread::Stop() {
  std::lock_guard lock(control_.mutex_);
  control_.stopped_ = true;
  control_.paused_ = false;
  // The notify wakes a parked Checkpoint and any WaitFor; each sees stopped_ and answers false.
  control_.changed_.notify_all();
  // The shutdown action runs on the stopping thread with the mutex held.
  if (control_.shutdown_) control_.shutdown_();
}

bool TWorkerThread::Parked() const {
  std::lock_guard lock(control_.mutex_);
  return control_.parked_;
}

bool TWorkerThread::Finished() const {
  std::lock_guard lock(control_.mutex_);
  return finished_;
}

void CheckpointOrStop(WorkerControl& control) {
  if (!control.Checkpoint()) throw ftp::EFtpStopped();
}

void StepOrStop(WorkerControl& control, const std::function<void()>& step) {
  if (!control.RunUnlessStopped(step)) throw ftp::EFtpStopped();
}

}  // namespace app
