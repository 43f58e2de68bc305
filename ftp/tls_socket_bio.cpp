/*
 * Builds a custom OpenSSL BIO whose reads and writes go through the platform's socket calls,
 * recording the last error and the peer's end in the SocketBioState that NewSocketBio attaches as
 * the BIO's data.
 */
#include "ftp/tls_socket_bio.h"

#include <openssl/bio.h>

#include <cstdint>

#include "platform/net/socket.h"

namespace ftp::tls {

namespace {

SocketBioState& StateOf(BIO* bio) { return *static_cast<SocketBioState*>(BIO_get_data(bio)); }

int Send(BIO* bio, const char* data, int size) {
  SocketBioState& state = StateOf(bio);
  platform::TNetFailure failure;
  bool sent = platform::SendAll(state.fd, data, static_cast<size_t>(size), failure);
  if (!sent) state.lastError = failure.error;
  // No retry flag: the socket blocks, so a failure here (a timeout
  // included) is final.
  BIO_clear_retry_flags(bio);
  return sent ? size : -1;
}

int Receive(BIO* bio, char* buffer, int size) {
  SocketBioState& state = StateOf(bio);
  platform::TNetFailure failure;
  int64_t got = platform::ReceiveSome(state.fd, buffer, static_cast<size_t>(size), failure);
  if (got < 0) state.lastError = failure.error;
  // A zero receive means the peer ended the stream; TlsStream uses this flag to tell that apart
  // from a failed read.
  if (got == 0) state.peerEnded = true;
  BIO_clear_retry_flags(bio);
  return static_cast<int>(got);
}

// Only flush is reported as done, since OpenSSL issues it after writes; every other control
// command gets 0.
long Control(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int Create(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

const BIO_METHOD* Method() {
  // The method table is made once, on first use, and kept for the life of the process.
  static BIO_METHOD* method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "socket without SIGPIPE");
    BIO_meth_set_write(made, Send);
    BIO_meth_set_read(made, Receive);
    BIO_meth_set_ctrl(made, Control);
    BIO_meth_set_create(made, Create);
    return made;
  }();
  return method;
}

}  // namespace

BIO* NewSocketBio(SocketBioState& state) {
  BIO* bio = BIO_new(Method());
  if (bio != nullptr) BIO_set_data(bio, &state);
  return bio;
}

}  // namespace ftp::tls
