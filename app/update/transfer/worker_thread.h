// The transfer worker's thread: a plain thread that runs one job (the FTP
// transfers) and can be paused, resumed and stopped from the user-interface
// thread.
//
// Pause and stop are cooperative and immediate: the job passes a checkpoint
// between blocks, where a pause parks it and a stop ends it; a stop also runs
// the job's shutdown action (shutting its sockets down), so that a read that
// blocks returns at once. After a stop the job must make no further transfer,
// file write or host-library call: every checkpoint after the stop answers
// false. The job must never wait for the user-interface thread without also
// watching the stop, since the owner joins the thread when it goes.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace app {

// What the job sees of its thread.
class WorkerControl {
 public:
  // Waits while the worker is paused; false once a stop was asked for (the
  // job then returns without another step).
  bool Checkpoint();
  bool StopRequested() const;

  // The action a stop runs to break a blocked read (shutting a socket
  // down); it runs on the stopping thread. Clear it before the socket is
  // closed, so that a stop never touches a descriptor that was reused.
  void SetShutdownAction(std::function<void()> action);
  void ClearShutdownAction();

  // Runs step unless a stop was asked for; a stop waits until a step that
  // runs has returned, so that after Stop() nothing more is written. False
  // when the step did not run.
  bool RunUnlessStopped(const std::function<void()>& step);
  // Waits until ready() holds (checked whenever Wake() is called) or a stop
  // was asked for; false on a stop.
  bool WaitFor(const std::function<bool()>& ready);
  // Wakes WaitFor to check again; from any thread.
  void Wake();

 private:
  friend class TWorkerThread;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = false;
  bool parked_ = false;
  bool stopped_ = false;
  std::function<void()> shutdown_;
};

class TWorkerThread {
 public:
  using Job = std::function<void(WorkerControl&)>;

  // Starts a thread running job; std::system_error when no thread can be
  // created. A thread started paused parks at the job's first checkpoint
  // until Resume().
  explicit TWorkerThread(Job job, bool paused = false);
  // Stops the job and waits for the thread to end.
  ~TWorkerThread();
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  // The job parks at its next checkpoint.
  void Pause();
  // The job goes on from where it was parked.
  void Resume();
  // Every checkpoint from now on answers false, a parked job wakes up, and
  // the shutdown action runs. Does not wait for the job to return.
  void Stop();
  // Waits until the job has returned.
  void Join();

  // Stop() was called; from any thread.
  bool StopRequested() const { return control_.StopRequested(); }
  // The job is waiting at a checkpoint because of a pause.
  bool Parked() const;
  // The job has returned (or ended with an exception).
  bool Finished() const;

 private:
  WorkerControl control_;
  bool finished_ = false;  // guarded by control_.mutex_
  std::thread thread_;
};

// The transfer's one way to give up once the worker is stopped: both throw
// ftp::EFtpStopped, as the FTP client does when its sockets are shut down.
// CheckpointOrStop waits at a checkpoint; StepOrStop runs step unless the
// worker was stopped.
void CheckpointOrStop(WorkerControl& control);
void StepOrStop(WorkerControl& control, const std::function<void()>& step);

}  // namespace app
