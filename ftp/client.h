// idftp1: the updater's FTP client, on the platform's TCP connections. It speaks exactly
// what the transfer worker needs (RFC 959 in passive mode):
//
//   connect   greeting 220; USER (230, or 331 then PASS 230); the after-login
//             event; TYPE I (200); SYST (200, 215 or 500)
//   size      SIZE name: the number of a 213 reply, -1 for anything else
//   upload    PASV (227); data connection; STOR name (110, 125, 150); the
//             file; the data connection closed; the final reply
//   cd        CWD path (200, 250)
//   listing   PASV; data connection; NLST (125, 150, 154); everything until
//             the server closes (at most kMaxListing bytes); the final reply
//   download  before the first one "REST 1" (350 means the server restarts,
//             then "REST 0"); PASV; data connection; REST offset (350) when
//             continuing; RETR name (125, 150, 154); everything until the
//             server closes; the final reply
//   final     225, 226 or 250; anything else, 426 and 450 included, is a
//             failed transfer (no further reply is waited for)
//   disconnect the sockets are closed, without QUIT
//
// Any other reply, or a broken connection, throws an EFtpError. The data
// connection goes to the address the control connection is connected to,
// with the port of the 227 reply: the address in that reply is not trusted,
// so a server cannot point the client at another host.
//
// Reads and writes block, on the control and on the data connection alike,
// until a byte moves, the account's read timeout passes without one (a
// broken connection), or Shutdown() is called (from any thread), which
// breaks every blocked read or write at once. Connecting has a time limit of
// its own. The client is used by one thread at a time; only Shutdown() may
// come from another one. The password goes to the socket and nowhere else.
//
// With account.tls.required the connection is explicit FTP over TLS (RFC
// 4217): after the greeting "AUTH TLS" (234), the TLS handshake, "PBSZ 0"
// (200), "PROT P" (200), then the login and the rest as above, all inside
// TLS. Each data connection is TLS too: its handshake starts once the
// transfer command has been answered, resumes the control connection's
// session (servers such as vsftpd require that), and it ends with a TLS
// close. A server that refuses AUTH TLS, or a certificate that fails a
// check, fails Connect with EFtpTlsError; there is no clear text fallback.
//
// No command line carries a control byte it was not built with: a user name
// or password that holds a byte below 0x20, and any command holding CR or LF,
// throw EFtpControlByte before anything of it is sent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ftp/reply.h"
#include "ftp/socket_stream.h"
#include "ftp/tls_context.h"
#include "ftp/tls_policy.h"
#include "ftp/tls_stream.h"
#include "platform/net/socket.h"

namespace ftp {

struct Account {
  std::string host;
  uint16_t port = 21;
  std::string user;
  std::string password;
  // Seconds a read or write may wait for a byte; 0 waits without a limit.
  int readTimeoutSeconds = 0;
  // Clear text unless required.
  tls::TlsPolicy tls{};
};

// The progress events of every data transfer (uploads, listings and
// downloads), on the thread that runs the transfer. begin gets the size the
// transfer announces: an upload's local file size, 0 for the others; work
// gets the bytes moved so far in this transfer.
struct Progress {
  std::function<void(int64_t countMax)> begin;
  std::function<void(int64_t count)> work;
  std::function<void()> end;
};

// What a download brought: the offset the server restarted at (0 for a
// whole file) and the bytes that came after it.
struct Received {
  int64_t restartedAt = 0;
  int64_t bytes = 0;
};

// Where a download's bytes go.
class DownloadTarget {
 public:
  virtual ~DownloadTarget() = default;
  // The bytes already there: the restart offset when the server restarts.
  virtual int64_t Length() = 0;
  // Empties the target (the server does not restart).
  virtual void Discard() = 0;
  virtual void Write(const char* data, size_t size) = 0;
};

class TFtpClient {
 public:
  // The time a connection may take to be made.
  static constexpr int kConnectTimeoutMs = 30000;
  // Bytes moved per block of a data transfer; between blocks the checkpoint
  // runs.
  static constexpr size_t kBlockSize = 64 * 1024;
  // The most bytes of a name listing.
  static constexpr size_t kMaxListing = 1024 * 1024;

  TFtpClient() = default;
  ~TFtpClient();
  TFtpClient(const TFtpClient&) = delete;
  TFtpClient& operator=(const TFtpClient&) = delete;

  // Runs between the blocks of a data transfer; false stops it (EFtpStopped).
  void SetCheckpoint(std::function<bool()> checkpoint) { checkpoint_ = std::move(checkpoint); }
  void SetProgress(Progress progress) { progress_ = std::move(progress); }

  // Connects and logs in; afterLogin runs right after a successful login,
  // before the transfer type and the system query.
  void Connect(const Account& account, const std::function<void()>& afterLogin);
  int64_t Size(const std::string& name);
  // Sends the local file (internal path); returns the bytes sent.
  int64_t Upload(const std::string& localName, const std::string& remoteName);
  void ChangeDir(const std::string& path);
  std::vector<std::string> List();
  // Returns where the server restarted and the bytes received.
  Received Download(const std::string& name, DownloadTarget& target);
  void Disconnect();

  // Breaks every blocked read and write and makes every later one fail;
  // safe from any thread.
  void Shutdown();

 private:
  Reply ReadReply();
  void Send(const std::string& line);
  Reply Command(const std::string& line, std::initializer_list<int> accepted, const char* shownAs = nullptr);
  void Login(const Account& account);
  void SecureControl(const Account& account);
  // The data connection's stream, once the transfer command is answered.
  void StartData();
  bool ServerRestarts();
  void OpenDataConnection();
  void FinishTransfer(const char* command);
  size_t ReceiveData(char* buffer, size_t size);
  void SendData(const char* data, size_t size);
  void CloseData();
  void Checkpoint();
  // Throws for a read or write on the socket that failed with errno (or
  // moved nothing): stopped, timed out or broken.
  [[noreturn]] void Broken(const char* connection, const SocketStream& stream);
  // Throws EFtpStopped once Shutdown() was called.
  void ThrowIfShutDown();
  // Keeps a new socket where Shutdown() finds it; a socket made after the
  // shutdown is shut down at once.
  void Adopt(int& slot, platform::TDescriptor socket);
  void Release(int& slot);

  std::mutex sockets_;  // guards control_, data_ and shutDown_ against Shutdown()
  int control_ = -1;
  int data_ = -1;
  bool shutDown_ = false;
  // The streams over control_ and data_, clear text or TLS; only the
  // thread that uses the client touches them.
  std::unique_ptr<SocketStream> controlStream_;
  std::unique_ptr<SocketStream> dataStream_;
  std::unique_ptr<tls::ClientContext> tlsContext_;  // set while TLS is required
  std::string tlsName_;
  // The session the next data connection resumes: the control
  // connection's at first, then the newest one a data connection was
  // given. A TLS 1.3 server may take each ticket once only.
  tls::Session resume_;
  ReplyReader reader_;
  std::function<bool()> checkpoint_;
  Progress progress_;
  int restarts_ = -1;  // unknown until the first download asks the server
  int readTimeoutSeconds_ = 0;
};

}  // namespace ftp
