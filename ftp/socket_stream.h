// A connected socket as the FTP client reads and writes it. Read and Write
// behave as recv and send on a blocking socket with the socket's timeouts:
// the bytes moved, 0 at the peer's orderly end, -1 with errno set (EAGAIN
// when the timeout passed; a call a signal broke is tried again inside). The stream never
// closes the socket: its owner does, and may shut it down from another
// thread to break a blocked call.
//
// This one is clear text; TlsStream (ftp/tls_stream.h) speaks TLS through
// the same calls, so the commands never ask which one they have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ftp {

class SocketStream {
 public:
  explicit SocketStream(int fd) : fd_(fd) {}
  virtual ~SocketStream() = default;
  SocketStream(const SocketStream&) = delete;
  SocketStream& operator=(const SocketStream&) = delete;

  virtual int64_t Read(char* buffer, size_t size);
  virtual int64_t Write(const char* data, size_t size);
  // Ends the stream before its socket is closed (a TLS close); false when
  // that failed. Clear text has nothing to say.
  virtual bool Close() { return true; }
  // Why a call that failed with error (errno) failed.
  virtual std::string Reason(int error) const;

 protected:
  int fd_;
};

}  // namespace ftp
