/*
 * Checks the signature of each downloaded archive in UpdateFileDir with the run's public key,
 * against the signature time recorded by an earlier run; an empty key checks nothing. Verify goes
 * through every archive, then Refuse reports the failures and deletes those that failed on their
 * own bytes. After installation, Installed deletes the signatures and records the newest signature
 * time, using the floor_ and newest_ that Verify left, so it must come after Verify.
 */
#include "app/update/install/run_verification.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "app/signature/archive_signature.h"
#include "app/update/install/signed_time.h"
#include "app/signature/minisign_files.h"
#include "app/update/update_log.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/printable.h"

namespace app {

namespace {

// A signature time as a person reads it ("2026-12-15 08:04:01 UTC").
std::string UtcText(int64_t seconds) {
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  char text[64];
  // When the time cannot be converted or formatted, the bare number of seconds is shown instead.
  if (gmtime_r(&time, &parts) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0)
    return std::to_string(seconds);
  return text;
}

// Beside the status lines on standard output, for whoever started the run
// from a terminal.
void ShowPassed(const std::string& archive, int64_t timestamp) {
  std::printf("signature: %s: good, signed %s\n", platform::PrintableGbk(archive).c_str(), UtcText(timestamp).c_str());
  std::fflush(stdout);
  update_log::Write("verify", update_log::Shown(archive) + ": good, signed " + UtcText(timestamp));
}

}  // namespace

TRunVerification::TRunVerification(std::string publicKey, std::string updateFileDir)
    : publicKey_(std::move(publicKey)), updateFileDir_(std::move(updateFileDir)) {}

bool TRunVerification::Verify(const std::vector<std::string>& archives) {
  failures_.clear();
  newest_.reset();
  // Without a key every archive passes, and newest_ stays empty.
  if (publicKey_.empty()) return true;
  floor_ = Floor();
  TSignatureVerifier verifier(publicKey_);
  for (const std::string& name : archives) {
    SignatureVerdict verdict =
        verifier.Verify(updateFileDir_ + name, updateFileDir_ + minisign::SignatureNameOf(name), name, floor_);
    if (verdict.Passed()) {
      ShowPassed(name, verdict.timestamp);
      // The first good archive starts the maximum; signed at 100, 300 and 200, newest_ ends at
      // 300.
      newest_ = std::max(newest_.value_or(verdict.timestamp), verdict.timestamp);
      continue;
    }
    // A failure blamed on the key counts as this machine's, so Refuse keeps that archive and its
    // signature.
    failures_.push_back(InstallFailure{name, std::string(), verdict.refusal,
                                       verdict.keyAtFault ? FailureSource::kMachine : FailureSource::kArchive});
  }
  // Every archive has been checked by now, so all refusals are reported together.
  if (failures_.empty()) return true;
  Refuse();
  return false;
}

void TRunVerification::Installed(const std::vector<std::string>& archives) const {
  if (publicKey_.empty()) return;
  for (const std::string& name : archives)
    platform::DeleteFile(updateFileDir_ + minisign::SignatureNameOf(name));  // one left is only disk space
  // The recorded time is written only when some archive passed and its time is later than the
  // floor; a floor of 300 and a newest of 300 write nothing.
  if (!newest_ || (floor_ && *floor_ >= *newest_)) return;
  if (!WriteSignedTime(updateFileDir_, *newest_))
    ReportFailure(platform::ToOsPath(SignedTimePath(updateFileDir_)) +
                  " cannot be written; later runs compare signature times with the one before");
}

// Compared with the state before the run, so that the archives of one run
// may be signed in any order.
std::optional<int64_t> TRunVerification::Floor() const {
  std::string why;
  // On failure why holds the reason and no floor is returned, so no archive can be refused as
  // older.
  std::optional<int64_t> floor = ReadSignedTime(updateFileDir_, why);
  if (!floor)
    update_log::Say("verify", platform::ToOsPath(SignedTimePath(updateFileDir_)) + ": " + why +
                                  "; no archive is refused as older than what is installed");
  return floor;
}

void TRunVerification::Refuse() const {
  for (const InstallFailure& failure : failures_) {
    ReportFailure(failure.Describe());
    // A key that cannot be used refuses every archive alike; fetching them
    // again would change nothing.
    if (failure.source != FailureSource::kArchive) continue;
    platform::DeleteFile(updateFileDir_ + failure.archive);
    platform::DeleteFile(updateFileDir_ + minisign::SignatureNameOf(failure.archive));
    update_log::Say("verify", platform::PrintableGbk(failure.archive) +
                                  " is deleted with its signature, to be fetched whole by the next run");
  }
  // The count includes the archives refused because of the key.
  ReportFailure("nothing of the update is installed: " + std::to_string(failures_.size()) +
                " of its archives failed the signature check");
}

}  // namespace app
