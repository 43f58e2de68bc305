/*
 * Takes the one-run-at-a-time lock as a file named "lock" in the updater's folder, making
 * UpdateFileDir and that folder first. When the folder cannot be made or the lock cannot be taken,
 * the reason goes to standard error and the outcome is kUnavailable, so the caller may go on
 * without the lock.
 */
#include "app/update/install/run_lock.h"

#include <cstdio>

#include "app/update/installation_paths.h"
#include "platform/encoding.h"

namespace app {

namespace {
constexpr char kLockName[] = "lock";
}

TRunLock::Outcome TRunLock::Take(const std::string& installDir) {
  std::string updateFileDir = UpdateFileDirOf(installDir);
  if (!MakeUpdaterDir(updateFileDir)) {
    std::fprintf(stderr, "update: the folder %s cannot be made; the run goes on without its lock\n",
                 platform::GbkToUtf8(UpdaterDirOf(updateFileDir)).c_str());
    return Outcome::kUnavailable;
  }
  switch (lock_.TryTake(UpdaterDirOf(updateFileDir) + kLockName)) {
    case platform::TFileLock::Outcome::kTaken:
      return Outcome::kTaken;
    case platform::TFileLock::Outcome::kHeldElsewhere:
      return Outcome::kHeldElsewhere;
    case platform::TFileLock::Outcome::kFailed:
      // A failed take leaves the switch for the report below.
      break;
  }
  std::fprintf(stderr, "update: the run lock cannot be taken (%s); the run goes on without it\n",
               lock_.Reason().c_str());
  return Outcome::kUnavailable;
}

}  // namespace app
