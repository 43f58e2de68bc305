#include "ftp/tls_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "ftp/tls_names.h"

namespace ftp::tls {

namespace {

int ClampSize(size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

// The check a failed verification broke, as the reason names it.
std::string VerifyFailure(long result, const std::string& name) {
  if (result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH)
    return "name mismatch: the certificate does not carry " + std::string(IsIpAddress(name) ? "the IP address " : "the name ") +
           name;
  return std::string("certificate not trusted: ") + X509_verify_cert_error_string(result);
}

}  // namespace

void SessionFree::operator()(SSL_SESSION* session) const { SSL_SESSION_free(session); }

TlsStream::TlsStream(int fd, const ClientContext& context, const std::string& name, SSL_SESSION* resume,
                     const std::string& peer)
    : SocketStream(fd) {
  bio_.fd = fd;
  ERR_clear_error();
  ssl_ = SSL_new(context.Get());
  BIO* bio = ssl_ != nullptr ? NewSocketBio(bio_) : nullptr;
  if (bio == nullptr) {
    SSL_free(ssl_);
    throw ETlsError("OpenSSL cannot make a TLS connection: " + TakeOpenSslErrors());
  }
  SSL_set_bio(ssl_, bio, bio);
  try {
    if (!RequireName(ssl_, name)) throw ETlsError("the TLS name \"" + name + "\" cannot be checked");
    if (resume != nullptr) SSL_set_session(ssl_, resume);
    Handshake(name, peer);
  } catch (...) {
    SSL_free(ssl_);
    throw;
  }
}

TlsStream::~TlsStream() { SSL_free(ssl_); }

void TlsStream::Handshake(const std::string& name, const std::string& peer) {
  int result = SSL_connect(ssl_);
  if (result == 1) return;
  std::string prefix = "the TLS handshake with " + peer + " failed: ";
  long verified = SSL_get_verify_result(ssl_);
  if (verified != X509_V_OK) {
    ERR_clear_error();
    throw ETlsError(prefix + VerifyFailure(verified, name));
  }
  int error = SSL_get_error(ssl_, result);
  std::string queued = TakeOpenSslErrors();
  if (error == SSL_ERROR_SSL && !queued.empty()) throw ETlsError(prefix + queued);
  if (bio_.lastError == EAGAIN || bio_.lastError == EWOULDBLOCK)
    throw ETlsError(prefix + "no answer within the read timeout");
  if (bio_.lastError != 0) throw ETlsError(prefix + std::strerror(bio_.lastError));
  throw ETlsError(prefix + "the server closed the connection");
}

void TlsStream::NoteFailure(int result) {
  int error = SSL_get_error(ssl_, result);
  std::string queued = TakeOpenSslErrors();
  if (error == SSL_ERROR_SYSCALL && bio_.lastError != 0 && !bio_.peerEnded) {
    errno = bio_.lastError;
    return;
  }
  // The peer ended the socket without a TLS close: what came may be cut
  // short, so it is never taken for the end of the data.
  failure_ = bio_.peerEnded ? "the server ended the connection without a TLS close" : queued;
  if (failure_.empty()) failure_ = "TLS failure " + std::to_string(error);
  errno = EPROTO;
}

int64_t TlsStream::Read(char* buffer, size_t size) {
  ERR_clear_error();
  int result = SSL_read(ssl_, buffer, ClampSize(size));
  if (result > 0) return result;
  if (SSL_get_error(ssl_, result) == SSL_ERROR_ZERO_RETURN) return 0;  // the peer's TLS close
  NoteFailure(result);
  return -1;
}

int64_t TlsStream::Write(const char* data, size_t size) {
  ERR_clear_error();
  int result = SSL_write(ssl_, data, ClampSize(size));
  if (result > 0) return result;
  NoteFailure(result);
  return -1;
}

bool TlsStream::Close() {
  ERR_clear_error();
  int result = SSL_shutdown(ssl_);
  if (result == 0) {
    // Our close_notify went out; the peer's has not come yet. It is read
    // (within the socket's timeout), and with it whatever the peer sent
    // that nobody read, such as TLS 1.3 session tickets on an upload's
    // connection: closing a socket with unread bytes resets it, and a
    // server may then throw away the file it has just received.
    char sink[4096];
    while (SSL_read(ssl_, sink, sizeof sink) > 0) {
    }
    result = (SSL_get_shutdown(ssl_) & SSL_RECEIVED_SHUTDOWN) != 0 ? 1 : 0;
  }
  ERR_clear_error();
  return result == 1;
}

std::string TlsStream::Reason(int error) const { return error == EPROTO ? failure_ : SocketStream::Reason(error); }

Session TlsStream::CurrentSession() const { return Session(SSL_get1_session(ssl_)); }

bool TlsStream::Resumed() const { return SSL_session_reused(ssl_) == 1; }

}  // namespace ftp::tls
