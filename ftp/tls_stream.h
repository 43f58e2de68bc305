// A TLS connection over a connected socket, with SocketStream's calls: the
// FTP client's control and data connections in TLS. The socket blocks with
// its own timeouts, so every handshake, read and write is bounded as in
// clear text.
//
// The handshake verifies the server's chain (ClientContext) and that its
// certificate carries the expected name (ftp/tls_names.h); a failed check
// ends the handshake before the client has sent a byte of its own data, and
// the reason names the check: "certificate not trusted" or "name mismatch".
//
// One thread uses a stream. Another may shut its socket down (shutdown(2))
// to break a blocked call, and nothing else: the SSL object is only ever
// touched by the thread that uses the stream.
#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <string>

#include "ftp/socket_stream.h"
#include "ftp/tls_context.h"
#include "ftp/tls_socket_bio.h"

namespace ftp::tls {

struct SessionFree {
  void operator()(SSL_SESSION* session) const;
};
using Session = std::unique_ptr<SSL_SESSION, SessionFree>;

class TlsStream : public SocketStream {
 public:
  // Makes the handshake on fd as a client. name: what the certificate must
  // carry. resume: a session to resume (a data connection resumes its
  // control connection's), or null. Throws ETlsError; the message names the
  // server as peer does ("the file server").
  TlsStream(int fd, const ClientContext& context, const std::string& name, SSL_SESSION* resume,
            const std::string& peer);
  ~TlsStream() override;

  int64_t Read(char* buffer, size_t size) override;
  int64_t Write(const char* data, size_t size) override;
  // Sends the TLS close (close_notify).
  bool Close() override;
  std::string Reason(int error) const override;

  // The session as it stands now (a later ticket replaces the first), for
  // a data connection to resume.
  Session CurrentSession() const;
  bool Resumed() const;

 private:
  void Handshake(const std::string& name, const std::string& peer);
  // errno and the failure's text for a call that returned result.
  void NoteFailure(int result);

  SocketBioState bio_;
  SSL* ssl_ = nullptr;
  std::string failure_;  // the last TLS-level failure, for Reason(EPROTO)
};

}  // namespace ftp::tls
