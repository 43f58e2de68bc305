// The reference server's side of TLS: a context with its certificate chain
// and key, and one client connection that reads and writes the same way in
// clear text and in TLS.
#pragma once

#include <openssl/types.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace info_server {

// The context for --tls-cert and --tls-key (PEM files): TLS 1.2 or later.
// Null, with the reason in error, when they cannot be used.
SSL_CTX* MakeServerContext(const std::string& certFile, const std::string& keyFile, std::string& error);

// One accepted connection; with a context, TLS after Accept.
class ClientConnection {
 public:
  ClientConnection(int fd, SSL_CTX* context) : fd_(fd), context_(context) {}
  ~ClientConnection();
  ClientConnection(const ClientConnection&) = delete;
  ClientConnection& operator=(const ClientConnection&) = delete;

  // The TLS handshake (nothing in clear text); false, with the reason on
  // standard error, when it fails.
  bool Accept();
  // As recv and send: the bytes moved, 0 at the client's end, -1 on failure.
  ssize_t Receive(char* buffer, size_t size);
  ssize_t Send(const char* bytes, size_t size);
  // Bytes already decrypted and waiting, which poll(2) cannot see.
  bool Pending() const;
  // The TLS close, when in TLS.
  void EndOutput();
  int Fd() const { return fd_; }

 private:
  int fd_;
  SSL_CTX* context_;
  SSL* ssl_ = nullptr;
};

}  // namespace info_server
