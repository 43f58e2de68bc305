// ftp-fetch: downloads one file with the updater's FTP client, the way the
// transfer worker does (login, TYPE I, SYST, CWD, SIZE, the restart probe,
// PASV, RETR, with the default read timeout), into a new local file.
//
//   ftp-fetch HOST PORT USER PASSWORD DIRECTORY NAME LOCALFILE [CAFILE]
//
// With CAFILE the connection requires TLS, the server's certificate checked
// against CAFILE for the name HOST.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ftp/client.h"

namespace {

class LocalFile : public ftp::DownloadTarget {
 public:
  explicit LocalFile(const char* path) : fd_(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
  ~LocalFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Open() const { return fd_ >= 0; }
  int64_t Length() override { return ::lseek(fd_, 0, SEEK_END); }
  void Discard() override {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
      throw ftp::EFtpLocalError(std::strerror(errno));
  }
  void Write(const char* data, size_t size) override {
    while (size > 0) {
      ssize_t n = ::write(fd_, data, size);
      if (n <= 0) throw ftp::EFtpLocalError(std::strerror(errno));
      data += n;
      size -= static_cast<size_t>(n);
    }
  }

 private:
  int fd_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8 && argc != 9) {
    std::fputs("usage: ftp-fetch HOST PORT USER PASSWORD DIRECTORY NAME LOCALFILE [CAFILE]\n", stderr);
    return 2;
  }
  LocalFile file(argv[7]);
  if (!file.Open()) {
    std::fprintf(stderr, "ftp-fetch: cannot create %s: %s\n", argv[7], std::strerror(errno));
    return 1;
  }
  try {
    ftp::TFtpClient client;
    // The read timeout of the updater's default [ftp] timeout.
    ftp::tls::TlsPolicy tls;
    if (argc == 9) tls = {true, argv[8], argv[1]};
    client.Connect({argv[1], static_cast<uint16_t>(std::stoi(argv[2])), argv[3], argv[4], 60, tls}, {});
    client.ChangeDir(argv[5]);
    client.Size(argv[6]);
    client.Download(argv[6], file);
    client.Disconnect();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ftp-fetch: %s\n", error.what());
    return 1;
  }
  return 0;
}
