// The signatures of a run's archives, checked before the installation does
// anything with a side effect (the main-program question, ending the main
// program, the backup, the first extraction).
//
// With update.ini's [security] public_key set, every archive of the run
// must carry a good minisign signature (app/archive_signature.h) in
// UpdateFileDir beside it, NAME.minisig, and must not be older than the
// newest signature installed before (app/signed_time.h): otherwise nothing
// of the run is installed. Without a key there is nothing to check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/update/install/run_installation.h"

namespace app {

class TRunVerification {
 public:
  // publicKey: update.ini's [security] public_key (empty: none);
  // updateFileDir: UpdateFileDir.
  TRunVerification(std::string publicKey, std::string updateFileDir);

  // Checks every archive (names in UpdateFileDir) against the state before
  // the run. True when all of them passed, or when no key is set.
  // Otherwise each failure goes to standard error, the archives that failed
  // are deleted with their signatures (so that the next run fetches them
  // whole; a key that cannot be used deletes nothing), and false.
  bool Verify(const std::vector<std::string>& archives);

  // Why the run was refused, in list order; empty when it was not.
  const std::vector<InstallFailure>& Failures() const { return failures_; }

  // The run has installed (its archives are deleted): their signatures go
  // too, and the newest signature time of the run becomes the floor of
  // later runs. Nothing without a key.
  void Installed(const std::vector<std::string>& archives) const;

 private:
  std::optional<int64_t> Floor() const;
  void Refuse() const;

  std::string publicKey_;
  std::string updateFileDir_;
  std::vector<InstallFailure> failures_;
  std::optional<int64_t> floor_;
  std::optional<int64_t> newest_;
};

}  // namespace app
