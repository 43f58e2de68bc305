#include "app/archive_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "app/update_log.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/paths.h"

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
  ArchiveFile(const std::string& osPath, WorkerControl& control) : path_(osPath), control_(control) {
    fd_ = ::open(osPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 || ::lseek(fd_, 0, SEEK_END) < 0) Fail("cannot open");
  }
  ~ArchiveFile() override { Close(); }
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // The length of a file that is there, 0 for one that is not.
  static int64_t ExistingLength(const std::string& osPath) {
    struct stat status {};
    return ::stat(osPath.c_str(), &status) == 0 ? status.st_size : 0;
  }

  int64_t Length() override { return ::lseek(fd_, 0, SEEK_END); }

  void Discard() override {
    Step([this] {
      if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) Fail("cannot empty");
    });
  }

  void Write(const char* data, size_t size) override {
    Step([&] {
      for (size_t written = 0; written < size;) {
        ssize_t n = ::write(fd_, data + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("cannot write");
        written += static_cast<size_t>(n);
      }
    });
  }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  void Step(const std::function<void()>& step) {
    if (!control_.RunUnlessStopped(step)) throw ftp::EFtpStopped("the transfer was stopped");
  }
  [[noreturn]] void Fail(const char* what) {
    throw ftp::EFtpLocalError(std::string(what) + " " + path_ + ": " + std::strerror(errno));
  }

  std::string path_;
  WorkerControl& control_;
  int fd_ = -1;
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
  std::string osPath = platform::ToOsPath(directory + name);
  int64_t partial = ArchiveFile::ExistingLength(osPath);
  DownloadStart start = PlanDownload(serverSize, partial);
  if (start == DownloadStart::kComplete) return ftp::Received{partial, 0};
  if (serverSize >= 0) CheckFreeSpace(name, directory, serverSize, partial);
  ArchiveFile file(osPath, control);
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
  if (!control.RunUnlessStopped([&] { deleted = platform::DeleteFile(directory + name); }))
    throw ftp::EFtpStopped("the transfer was stopped");
  throw ftp::EFtpProtocolError(name + " is " + std::to_string(length) + " bytes long after the download, the file " +
                               "server's size is " + std::to_string(serverSize) +
                               (deleted ? "; it was deleted" : "; it could not be deleted"));
}

}  // namespace app
