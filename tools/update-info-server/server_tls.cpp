/*
 * Builds the TLS server context from the PEM certificate chain and key, and wraps one accepted
 * socket so that receiving, sending, the pending check and the close go either straight to the
 * socket or through an SSL object. Without a context, Accept succeeds at once and ssl_ stays null,
 * so every call takes the clear-text path. With one, Accept must come first: it creates ssl_ and
 * runs the handshake.
 */
#include "server_tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <climits>
#include <cstdio>

namespace info_server {

namespace {

// SSL_read and SSL_write take an int length, so a larger size is cut to INT_MAX and the caller
// sees fewer bytes moved.
int Clamp(size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

std::string OpenSslErrors() {
  std::string text;
  // Empties OpenSSL's whole error queue, joining its entries with "; ".
  while (unsigned long error = ERR_get_error()) {
    char line[256];
    ERR_error_string_n(error, line, sizeof line);
    text += text.empty() ? line : std::string("; ") + line;
  }
  return text.empty() ? "no further reason" : text;
}

}  // namespace

SSL_CTX* MakeServerContext(const std::string& certFile, const std::string& keyFile, std::string& error) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr) {
    error = OpenSslErrors();
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(context, certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context) != 1) {
    error = OpenSslErrors();
    SSL_CTX_free(context);
    return nullptr;
  }
  return context;
}

ClientConnection::~ClientConnection() { SSL_free(ssl_); }

bool ClientConnection::Accept() {
  if (context_ == nullptr) return true;
  ssl_ = SSL_new(context_);
  if (ssl_ == nullptr || SSL_set_fd(ssl_, fd_) != 1 || SSL_accept(ssl_) != 1) {
    std::fprintf(stderr, "update-info-server: TLS handshake failed: %s\n", OpenSslErrors().c_str());
    return false;
  }
  return true;
}

ssize_t ClientConnection::Receive(char* buffer, size_t size) {
  if (ssl_ == nullptr) return ::recv(fd_, buffer, size, 0);
  int got = SSL_read(ssl_, buffer, Clamp(size));
  if (got > 0) return got;
  // A TLS close_notify reads as 0, like recv at the peer's end; every other failure is -1.
  return SSL_get_error(ssl_, got) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

ssize_t ClientConnection::Send(const char* bytes, size_t size) {
  if (ssl_ == nullptr) return ::send(fd_, bytes, size, MSG_NOSIGNAL);
  int sent = SSL_write(ssl_, bytes, Clamp(size));
  return sent > 0 ? sent : -1;
}

// Decrypted bytes sit in the SSL object, not the socket, so ReadRequest checks this before it
// polls.
bool ClientConnection::Pending() const { return ssl_ != nullptr && SSL_pending(ssl_) > 0; }

void ClientConnection::EndOutput() {
  if (ssl_ != nullptr) SSL_shutdown(ssl_);
}

}  // namespace info_server
