// One run at a time in an installation. Two runs at once would download into
// the same files and install under one journal; the lock in the updater's
// folder is held from before the journal is looked at until the run ends.
#pragma once

#include <string>

#include "platform/file_lock.h"

namespace app {

class TRunLock {
 public:
  enum class Outcome {
    kTaken,          // this run holds the lock
    kHeldElsewhere,  // another run does: this one ends at once
    kUnavailable,    // the updater's folder or the lock cannot be made (said on standard error)
  };

  // Makes UpdateFileDir and the updater's folder where missing, and takes
  // the lock without waiting. installDir is InstallDir.
  Outcome Take(const std::string& installDir);

 private:
  platform::TFileLock lock_;
};

}  // namespace app
