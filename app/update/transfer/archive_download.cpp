#include "app/update/transfer/archive_download.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "app/update/update_log.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/stream.h"

namespace app {

namespace {

enum class DownloadStart {
  kWhole,     // from an empty file
  kContinue,  // at the end of the partial archive
  kComplete,  // nothing to fetch
};

// partialLength: the bytes of the archive already in UpdateFileDir.
DownloadStart PlanDownload(int64_t serverSize, int64_t partialLength) {
  if (serverSize < 0 || partialLength == 0 || partialLength > serverSize) return DownloadStart::kWhole;
  return partialLength == serverSize ? DownloadStart::kComplete : DownloadStart::kContinue;
}

// An archive in UpdateFileDir: an existing file is continued at its end, a
// missing one created empty. Nothing is written once the worker is stopped.
class ArchiveFile : public ftp::DownloadTarget {
 public:
  ArchiveFile(const std::string& path, WorkerControl& control) : path_(path), control_(control) {
    Guarded("cannot open", [&] {
      uint16_t mode = platform::FileExists(path) ? platform::fmOpenReadWrite : platform::fmCreate;
      file_ = std::make_unique<platform::TFileStream>(path, mode);
      file_->Seek(0, platform::soFromEnd);
    });
  }

  // The length of a file that is there, 0 for one that is not.
  static int64_t ExistingLength(const std::string& path) {
    if (!platform::FileExists(path)) return 0;
    try {
      return platform::TFileStream(path, platform::fmOpenRead | platform::fmShareDenyNone).Size();
    } catch (const platform::EStreamError&) {
      return 0;  // opening it for the download says why
    }
  }

  int64_t Length() override {
    return Guarded("cannot read", [this] { return file_->Seek(0, platform::soFromEnd); });
  }

  void Discard() override {
    StepOrStop(control_, [this] {
      Guarded("cannot empty", [this] {
        file_->SetSize(0);
        file_->Seek(0, platform::soFromBeginning);
      });
    });
  }

  void Write(const char* data, size_t size) override {
    StepOrStop(control_, [&] {
      errno = 0;
      if (file_->Write(data, static_cast<int64_t>(size)) == static_cast<int64_t>(size)) return;
      // A full disk or a size limit: the system's error of the write that
      // stopped short.
      int error = errno != 0 ? errno : EIO;
      throw ftp::EFtpLocalError("cannot write " + platform::ToOsPath(path_) + ": " + std::strerror(error));
    });
  }

  void Close() { file_.reset(); }

 private:
  // Runs a file operation; its failure becomes the transfer's, with the
  // system's reason.
  template <typename Operation>
  auto Guarded(const char* what, Operation operation) -> decltype(operation()) {
    try {
      return operation();
    } catch (const platform::EStreamError& error) {
      std::string reason = error.SystemError() != 0 ? std::strerror(error.SystemError()) : error.what();
      throw ftp::EFtpLocalError(std::string(what) + " " + platform::ToOsPath(path_) + ": " + reason);
    }
  }

  std::string path_;
  WorkerControl& control_;
  std::unique_ptr<platform::TFileStream> file_;
};

// Refuses a download that would fill the file system: what is still to
// fetch grows the archive by serverSize - partialLength bytes (an archive
// that is emptied first gives its bytes back).
void CheckFreeSpace(const std::string& name, const std::string& directory, int64_t serverSize,
                    int64_t partialLength) {
  int64_t free = platform::DiskFree(directory);
  // A directory whose file system cannot be asked cannot take the archive
  // either: creating the file says why.
  if (free < 0) return;
  int64_t needed = serverSize - partialLength + kFreeSpaceMargin;
  if (free >= needed) return;
  throw ftp::EFtpLocalError("not enough free space for " + name + " in " + platform::ToOsPath(directory) + ": " +
                            std::to_string(std::max<int64_t>(serverSize - partialLength, 0)) + " bytes to fetch and " +
                            std::to_string(kFreeSpaceMargin) + " to spare, " + std::to_string(free) + " free");
}

}  // namespace

ftp::Received DownloadArchive(ftp::TFtpClient& ftp, const std::string& name, const std::string& directory,
                              int64_t serverSize, WorkerControl& control) {
  const std::string path = directory + name;
  int64_t partial = ArchiveFile::ExistingLength(path);
  DownloadStart start = PlanDownload(serverSize, partial);
  if (start == DownloadStart::kComplete) return ftp::Received{partial, 0};
  if (serverSize >= 0) CheckFreeSpace(name, directory, serverSize, partial);
  ArchiveFile file(path, control);
  if (start == DownloadStart::kWhole && partial > 0) {
    if (serverSize >= 0)
      update_log::Write("download", update_log::Shown(name) + " is longer than the file server's (" +
                                        std::to_string(serverSize) + " bytes); fetched anew");
    file.Discard();
  }
  ftp::Received received = ftp.Download(name, file);
  if (serverSize < 0) return received;
  int64_t length = file.Length();
  if (length == serverSize) return received;
  file.Close();
  // The bytes are wrong whatever they are: kept, they would be continued
  // or installed on the next run.
  bool deleted = false;
  StepOrStop(control, [&] { deleted = platform::DeleteFile(path); });
  throw ftp::EFtpProtocolError(name + " is " + std::to_string(length) + " bytes long after the download, the file " +
                               "server's size is " + std::to_string(serverSize) +
                               (deleted ? "; it was deleted" : "; it could not be deleted"));
}

}  // namespace app
