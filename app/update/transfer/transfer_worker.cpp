#include "app/update/transfer/transfer_worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/signature/minisign_files.h"
#include "app/update/host_library.h"
#include "app/update/texts.h"
#include "app/update/transfer/archive_download.h"
#include "app/update/transfer/signature_fetch.h"
#include "app/update/transfer/transfer_names.h"
#include "app/update/update_log.h"
#include "platform/ui_hooks.h"

namespace app {

namespace {

constexpr char kDownloadDir[] = "/download/";

// The time one transfer takes, for the log.
class Stopwatch {
 public:
  double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// idftp1's progress events for the report. The bytes moved go at most 20
// times a second, so the window gets no more positions than it can show;
// the first of a transfer always goes.
class ThrottledProgress {
 public:
  static constexpr auto kInterval = std::chrono::milliseconds(50);

  explicit ThrottledProgress(TransferReport& report) : report_(report) {}

  ftp::Progress Events() {
    return {[this](int64_t countMax) {
              last_.reset();
              report_.WorkBegin(countMax);
            },
            [this](int64_t count) {
              auto now = std::chrono::steady_clock::now();
              if (last_ && now - *last_ < kInterval) return;
              last_ = now;
              report_.Work(count);
            },
            [this] { report_.WorkEnd(); }};
  }

 private:
  TransferReport& report_;
  std::optional<std::chrono::steady_clock::time_point> last_;
};

// A message box the worker waits for; false when the worker was stopped
// meanwhile (the box is then not shown, or no longer waited for).
bool TellAndWait(TransferReport& report, WorkerControl& control, const std::string& text, const std::string& caption,
                 uint32_t flags) {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  report.Ask(text, caption, flags, control, [answered, &control] {
    *answered = true;
    control.Wake();
  });
  return control.WaitFor([answered] { return answered->load(); });
}

// One run of the worker's algorithm.
class Transfer {
 public:
  Transfer(const TransferPlan& plan, ftp::TFtpClient& ftp, TransferReport& report, WorkerControl& control)
      : plan_(plan),
        ftp_(ftp),
        report_(report),
        control_(control),
        total_(static_cast<int>(plan.uploads.size() + plan.downloads.size())) {}

  // False when an archive is missing on the server (the connection then
  // stays open).
  bool Run() {
    UploadAll();
    ReportUploads();
    ftp_.ChangeDir(kDownloadDir);
    std::vector<std::string> listing = ftp_.List();
    if (!ArchivesListed(listing)) return false;
    DownloadAll();
    ftp_.Disconnect();
    return true;
  }

 private:
  // The status line and the transfer the bar shows. A size the server
  // cannot tell (or 0) is shown as 1, so the bar only moves at the end.
  // Returns the server's size, -1 when it gave no number.
  int64_t Begin(int number, const std::string& name) {
    CheckpointOrStop(control_);
    report_.Counting(number, total_);
    int64_t size = ftp_.Size(name);
    report_.Transferring(name, static_cast<int32_t>(std::clamp<int64_t>(size, 1, INT32_MAX)));
    return size;
  }

  // A name that is absolute or leads outside the installation is neither
  // read nor sent; the others go on.
  void UploadAll() {
    for (size_t i = 0; i < plan_.uploads.size(); ++i) {
      const std::string& name = plan_.uploads[i];
      if (std::string refusal = UploadRefusal(name, plan_.installDir); !refusal.empty()) {
        update_log::Say("upload", "the upload \"" + update_log::Shown(name) + "\" is refused: " + refusal);
        continue;
      }
      Begin(static_cast<int>(i) + 1, name);
      Stopwatch watch;
      int64_t sent = ftp_.Upload(name, name);
      update_log::Write("upload", update_log::TransferDetails(name, sent, 0, watch.Seconds()));
    }
  }

  // The host library gets the names as UploadList's text form: each one
  // followed by "\r\n" (the empty text when there were none).
  void ReportUploads() {
    std::string names;
    for (const std::string& name : plan_.uploads) names += name + "\r\n";
    HostLibrary library(plan_.hostLibrary);
    StepOrStop(control_, [&] { library.uploadsuc(names); });
  }

  bool ArchivesListed(const std::vector<std::string>& listing) {
    for (const std::string& name : plan_.downloads) {
      if (ListingHas(listing, name) && IsPlainFileName(name) && SignatureListed(listing, name)) continue;
      ReportFailure("the archive \"" + update_log::Shown(name) + "\"" +
                    (plan_.signedArchives ? " or its signature" : "") +
                    " is not on the file server, or its name is refused");
      if (plan_.commandLineInteractive)
        TellAndWait(report_, control_, texts::kMsgFileServerIncomplete, texts::kApplicationTitle, platform::MB_OK);
      return false;
    }
    return true;
  }

  // With a public key, every archive comes with its signature, and no
  // archive may bear a signature's name.
  bool SignatureListed(const std::vector<std::string>& listing, const std::string& name) const {
    return !plan_.signedArchives ||
           (!minisign::IsSignatureName(name) && ListingHas(listing, minisign::SignatureNameOf(name)));
  }

  // Right after its archive; it counts in neither the status line's
  // numbers, the archives downloaded nor downloadsuc, and the bar stays
  // where the archive left it.
  void FetchSignatureOf(const std::string& name) {
    CheckpointOrStop(control_);
    report_.Transferring(std::string(), 0);
    FetchSignature(ftp_, control_, plan_.updateFileDir, name);
  }

  void DownloadAll() {
    HostLibrary library(plan_.hostLibrary);
    const int uploads = static_cast<int>(plan_.uploads.size());
    for (size_t i = 0; i < plan_.downloads.size(); ++i) {
      const std::string& name = plan_.downloads[i];
      int64_t size = Begin(uploads + static_cast<int>(i) + 1, name);
      Stopwatch watch;
      ftp::Received received = DownloadArchive(ftp_, name, plan_.updateFileDir, size, control_);
      update_log::Write("download",
                        update_log::TransferDetails(name, received.bytes, received.restartedAt, watch.Seconds()));
      if (plan_.signedArchives) FetchSignatureOf(name);
      report_.Downloaded();
      StepOrStop(control_, [&] { library.downloadsuc(ArchiveStem(name)); });
    }
  }

  const TransferPlan& plan_;
  ftp::TFtpClient& ftp_;
  TransferReport& report_;
  WorkerControl& control_;
  int total_;
};

}  // namespace

void transferWorker(TransferPlan plan, ftp::TFtpClient& idftp1, TransferReport& report, WorkerControl& control) {
  // Parked here until connectFTP has returned.
  if (!control.Checkpoint()) return;
  report.Started();

  control.SetShutdownAction([&idftp1] { idftp1.Shutdown(); });
  idftp1.SetCheckpoint([&control] { return control.Checkpoint(); });
  ThrottledProgress progress(report);
  idftp1.SetProgress(progress.Events());
  try {
    Transfer(plan, idftp1, report, control).Run();
  } catch (const std::exception& error) {
    if (!control.StopRequested()) {
      ReportFailure(std::string("the file-server transfer failed: ") + error.what());
      if (plan.interactive)
        TellAndWait(report, control, texts::kMsgFileServerFailed, texts::kCaptionDownloadFailed,
                    platform::MB_OK | platform::MB_ICONINFORMATION);
    }
  }
  control.ClearShutdownAction();
  idftp1.SetProgress({});
  idftp1.SetCheckpoint({});
  report.Done();
}

}  // namespace app
