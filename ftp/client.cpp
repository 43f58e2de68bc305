#include "app/ftp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/string_list.h"

namespace app::ftp {

namespace {

// Reply codes the commands accept.
constexpr int kReady = 220;
constexpr int kLoggedIn = 230;
constexpr int kNeedPassword = 331;
constexpr int kCommandOk = 200;
constexpr int kSystemType = 215;
constexpr int kNotImplemented = 500;
constexpr int kFileStatus = 213;
constexpr int kPassive = 227;
constexpr int kRestartPending = 350;
constexpr int kFileActionDone = 250;
constexpr int kRestartMarker = 110;
constexpr int kAlreadyOpen = 125;
constexpr int kOpening = 150;
constexpr int kOpeningNamed = 154;
constexpr int kDataOpenNoTransfer = 225;
constexpr int kClosingData = 226;

std::string SystemReason() { return std::strerror(errno); }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Release() { return std::exchange(fd_, -1); }
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Connects a new socket to address within the time limit; -1 with errno
// set when that fails. The socket blocks from then on, each read or write
// for at most ioTimeoutSeconds (0: without a limit): a timeout in the
// kernel costs no call per read, so a fast download stays as fast.
int ConnectWithin(const sockaddr* address, socklen_t length, int timeoutMs, int ioTimeoutSeconds) {
  Descriptor fd(::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.Get() < 0) return -1;
  if (::connect(fd.Get(), address, length) != 0) {
    if (errno != EINPROGRESS) return -1;
    pollfd entry{fd.Get(), POLLOUT, 0};
    int ready = ::poll(&entry, 1, timeoutMs);
    if (ready <= 0) {
      if (ready == 0) errno = ETIMEDOUT;
      return -1;
    }
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) {
      errno = error;
      return -1;
    }
  }
  ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
  timeval limit{ioTimeoutSeconds, 0};
  if (::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
      ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
    return -1;
  return fd.Release();
}

// A byte that could end a command line, or worse, before its end.
bool HasControlByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool Accepts(int code, std::initializer_list<int> accepted) {
  return std::find(accepted.begin(), accepted.end(), code) != accepted.end();
}

}  // namespace

TFtpClient::~TFtpClient() { Disconnect(); }

void TFtpClient::Adopt(int& slot, int fd) {
  std::lock_guard lock(sockets_);
  slot = fd;
  if (shutDown_) ::shutdown(fd, SHUT_RDWR);
}

void TFtpClient::Release(int& slot) {
  std::lock_guard lock(sockets_);
  if (slot >= 0) ::close(slot);
  slot = -1;
}

void TFtpClient::Shutdown() {
  std::lock_guard lock(sockets_);
  shutDown_ = true;
  if (control_ >= 0) ::shutdown(control_, SHUT_RDWR);
  if (data_ >= 0) ::shutdown(data_, SHUT_RDWR);
}

void TFtpClient::Disconnect() {
  Release(data_);
  Release(control_);
}

void TFtpClient::Broken(const char* connection) {
  int error = errno;
  {
    std::lock_guard lock(sockets_);
    if (shutDown_) throw EFtpStopped("the transfer was stopped");
  }
  if (error == EAGAIN || error == EWOULDBLOCK)
    throw EFtpConnectionError(std::string("the ") + connection + " moved no byte for " +
                              std::to_string(readTimeoutSeconds_) + " seconds");
  throw EFtpConnectionError(std::string("the ") + connection + " broke: " + std::strerror(error));
}

void TFtpClient::Checkpoint() {
  if (checkpoint_ && !checkpoint_()) throw EFtpStopped("the transfer was stopped");
}

void TFtpClient::Connect(const Account& account, const std::function<void()>& afterLogin) {
  // Refused before any connection, and named by the setting, never shown.
  if (HasControlByte(account.user))
    throw EFtpControlByte("the setting \"user\" holds a byte below 0x20; it is never sent");
  if (HasControlByte(account.password))
    throw EFtpControlByte("the setting \"password\" holds a byte below 0x20; it is never sent");
  readTimeoutSeconds_ = account.readTimeoutSeconds;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int lookup = ::getaddrinfo(account.host.c_str(), std::to_string(account.port).c_str(), &hints, &found);
  if (lookup != 0) throw EFtpConnectionError("cannot find the file server " + account.host + ": " + gai_strerror(lookup));
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  int fd = -1;
  for (addrinfo* address = found; address != nullptr && fd < 0; address = address->ai_next)
    fd = ConnectWithin(address->ai_addr, address->ai_addrlen, kConnectTimeoutMs, readTimeoutSeconds_);
  if (fd < 0)
    throw EFtpConnectionError("cannot connect to the file server " + account.host + ":" +
                              std::to_string(account.port) + ": " + SystemReason());
  Adopt(control_, fd);
  reader_ = ReplyReader();
  restarts_ = -1;

  Reply greeting = ReadReply();
  if (greeting.code != kReady)
    throw EFtpReplyError("the file server greeted with " + std::to_string(greeting.code) + " " + greeting.Text(),
                         greeting.code);
  Login(account);
  if (afterLogin) afterLogin();
  Command("TYPE I", {kCommandOk});
  Command("SYST", {kCommandOk, kSystemType, kNotImplemented});
}

void TFtpClient::Login(const Account& account) {
  Reply user = Command("USER " + account.user, {kLoggedIn, kNeedPassword});
  if (user.code == kNeedPassword) Command("PASS " + account.password, {kLoggedIn}, "PASS");
}

Reply TFtpClient::ReadReply() {
  for (;;) {
    if (std::optional<Reply> reply = reader_.Next()) return *reply;
    char buffer[4096];
    ssize_t got = ::recv(control_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Broken("connection to the file server");
    if (got == 0) {
      {
        std::lock_guard lock(sockets_);
        if (shutDown_) throw EFtpStopped("the transfer was stopped");
      }
      throw EFtpConnectionError("the file server closed the connection");
    }
    reader_.Feed(std::string_view(buffer, static_cast<size_t>(got)));
  }
}

void TFtpClient::Send(const std::string& line) {
  if (line.find_first_of("\r\n") != std::string::npos)
    throw EFtpControlByte("a " + line.substr(0, line.find_first_of(" \r\n")) +
                          " command holding a line break is never sent");
  std::string bytes = line + "\r\n";
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(control_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Broken("connection to the file server");
    sent += static_cast<size_t>(n);
  }
}

Reply TFtpClient::Command(const std::string& line, std::initializer_list<int> accepted, const char* shownAs) {
  Send(line);
  Reply reply = ReadReply();
  if (!Accepts(reply.code, accepted))
    throw EFtpReplyError("the file server answered " + std::string(shownAs != nullptr ? shownAs : line) + " with " +
                             reply.Text(),
                         reply.code);
  return reply;
}

int64_t TFtpClient::Size(const std::string& name) {
  Send("SIZE " + name);
  Reply reply = ReadReply();
  if (reply.code != kFileStatus) return -1;
  return ParseSizeReply(reply.Text()).value_or(-1);
}

void TFtpClient::ChangeDir(const std::string& path) { Command("CWD " + path, {kCommandOk, kFileActionDone}); }

void TFtpClient::OpenDataConnection() {
  Reply reply = Command("PASV", {kPassive});
  std::optional<PassiveAddress> passive = ParsePassiveReply(reply.Text());
  if (!passive) throw EFtpProtocolError("the file server sent a malformed 227 reply: " + reply.Text());
  // The peer of the control connection, never the address of the reply.
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(control_, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
    throw EFtpConnectionError("the connection to the file server broke: " + SystemReason());
  if (peer.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in*>(&peer)->sin_port = htons(passive->port);
  else
    reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port = htons(passive->port);
  int fd = ConnectWithin(reinterpret_cast<sockaddr*>(&peer), length, kConnectTimeoutMs, readTimeoutSeconds_);
  if (fd < 0) throw EFtpConnectionError("cannot open the data connection: " + SystemReason());
  Adopt(data_, fd);
}

void TFtpClient::CloseData() { Release(data_); }

void TFtpClient::FinishTransfer(const char* command) {
  Reply reply = ReadReply();
  if (Accepts(reply.code, {kDataOpenNoTransfer, kClosingData, kFileActionDone})) return;
  // An aborted transfer (426) or one the server could not do (450) has
  // failed, whatever may follow: taking a cut archive for a whole one would
  // install it, and waiting for a second reply that most servers never send
  // would hold the worker without end, in a silent run with nobody to close
  // the window. So neither is waited for past this reply.
  throw EFtpReplyError(std::string("the file server ended ") + command + " with " + reply.Text(), reply.code);
}

size_t TFtpClient::ReceiveData(char* buffer, size_t size) {
  for (;;) {
    ssize_t got = ::recv(data_, buffer, size, 0);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) Broken("data connection");
  }
}

void TFtpClient::SendData(const char* data, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = ::send(data_, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Broken("data connection");
    sent += static_cast<size_t>(n);
  }
}

int64_t TFtpClient::Upload(const std::string& localOsPath, const std::string& remoteName) {
  Descriptor file(::open(localOsPath.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0)
    throw EFtpLocalError("cannot read " + localOsPath + ": " + SystemReason());
  if (progress_.begin) progress_.begin(status.st_size);
  OpenDataConnection();
  Command("STOR " + remoteName, {kRestartMarker, kAlreadyOpen, kOpening});
  std::unique_ptr<char[]> block(new char[kBlockSize]);
  int64_t moved = 0;
  for (;;) {
    Checkpoint();
    ssize_t got = ::read(file.Get(), block.get(), kBlockSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EFtpLocalError("cannot read " + localOsPath + ": " + SystemReason());
    if (got == 0) break;
    SendData(block.get(), static_cast<size_t>(got));
    moved += got;
    if (progress_.work) progress_.work(moved);
  }
  CloseData();
  FinishTransfer("STOR");
  if (progress_.end) progress_.end();
  return moved;
}

std::vector<std::string> TFtpClient::List() {
  OpenDataConnection();
  Command("NLST", {kAlreadyOpen, kOpening, kOpeningNamed});
  if (progress_.begin) progress_.begin(0);
  std::string text;
  char buffer[4096];
  while (size_t got = ReceiveData(buffer, sizeof buffer)) {
    text.append(buffer, got);
    if (text.size() > kMaxListing)
      throw EFtpProtocolError("the file server's name listing is longer than " + std::to_string(kMaxListing) +
                              " bytes");
    if (progress_.work) progress_.work(static_cast<int64_t>(text.size()));
    Checkpoint();
  }
  CloseData();
  FinishTransfer("NLST");
  if (progress_.end) progress_.end();
  platform::TStringList lines;
  lines.SetText(text);
  return {lines.begin(), lines.end()};
}

bool TFtpClient::ServerRestarts() {
  if (restarts_ < 0) {
    Send("REST 1");
    restarts_ = ReadReply().code == kRestartPending ? 1 : 0;
    if (restarts_ == 1) Command("REST 0", {kRestartPending});
  }
  return restarts_ == 1;
}

Received TFtpClient::Download(const std::string& name, DownloadTarget& target) {
  int64_t offset = 0;
  if (ServerRestarts())
    offset = target.Length();
  else
    target.Discard();
  OpenDataConnection();
  if (offset > 0) Command("REST " + std::to_string(offset), {kRestartPending});
  Command("RETR " + name, {kAlreadyOpen, kOpening, kOpeningNamed});
  if (progress_.begin) progress_.begin(0);
  std::unique_ptr<char[]> block(new char[kBlockSize]);
  int64_t moved = 0;
  while (size_t got = ReceiveData(block.get(), kBlockSize)) {
    Checkpoint();
    target.Write(block.get(), got);
    moved += static_cast<int64_t>(got);
    if (progress_.work) progress_.work(moved);
  }
  CloseData();
  FinishTransfer("RETR");
  if (progress_.end) progress_.end();
  return Received{offset, moved};
}

}  // namespace app::ftp
