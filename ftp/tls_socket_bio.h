// An OpenSSL BIO over a connected socket, for TlsStream. OpenSSL's own
// socket BIO writes without MSG_NOSIGNAL, so a peer that went away would end
// the whole program with SIGPIPE; this one goes through the platform's
// network calls, which raise no signal and try a call a signal broke
// again, and keeps the error number of the last failed call (and whether
// the peer ended the stream), since OpenSSL's error paths may overwrite
// errno before the caller looks at it.
#pragma once

#include <openssl/types.h>

namespace ftp::tls {

struct SocketBioState {
  int fd = -1;
  int lastError = 0;     // errno of the last failed recv or send
  bool peerEnded = false;  // recv returned 0
};

// A new BIO over state.fd; state must outlive it. The BIO never closes the
// socket.
BIO* NewSocketBio(SocketBioState& state);

}  // namespace ftp::tls
