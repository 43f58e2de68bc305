/*
 * Builds the client SSL_CTX for connections that require TLS, and turns OpenSSL's error queue into
 * message text; the constructor throws ETlsError naming the step that failed, with the queued
 * OpenSSL errors appended.
 */
#include "ftp/tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace ftp::tls {

std::string TakeOpenSslErrors() {
  std::string text;
  // ERR_get_error pops one error per call and returns 0 once the queue is empty, so this loop both
  // reads and empties it.
  while (unsigned long error = ERR_get_error()) {
    char line[256];
    ERR_error_string_n(error, line, sizeof line);
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text;
}

void ClientContext::Free::operator()(SSL_CTX* context) const { SSL_CTX_free(context); }

ClientContext::ClientContext(const std::string& caFile) : context_(SSL_CTX_new(TLS_client_method())) {
  if (!context_) throw ETlsError("OpenSSL cannot make a TLS context: " + TakeOpenSslErrors());
  SSL_CTX_set_min_proto_version(Get(), TLS1_2_VERSION);
  // No callback is set, so a chain that fails verification fails the handshake itself.
  SSL_CTX_set_verify(Get(), SSL_VERIFY_PEER, nullptr);
  // Data connections resume the control connection's session: the client
  // keeps the sessions (tickets included) it is given.
  SSL_CTX_set_session_cache_mode(Get(), SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  if (caFile.empty()) {
    if (SSL_CTX_set_default_verify_paths(Get()) != 1)
      throw ETlsError("the system's certificate store cannot be read: " + TakeOpenSslErrors());
  } else if (SSL_CTX_load_verify_file(Get(), caFile.c_str()) != 1) {
    throw ETlsError("the CA file " + caFile + " cannot be read: " + TakeOpenSslErrors());
  }
}

}  // namespace ftp::tls
