// The OpenSSL client context of a connection that requires TLS: TLS 1.2 or
// later only, and the server's chain verified against the CA file or, when
// none is named, the system's store. There is no way to turn the check off.
#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>

#include "platform/errors.h"

namespace ftp::tls {

// A TLS connection that could not be made or broke: a handshake or a check
// that failed, a CA file that cannot be read.
class ETlsError : public platform::Exception {
  using Exception::Exception;
};

// OpenSSL's queued errors as one text ("" when none), the queue emptied.
std::string TakeOpenSslErrors();

class ClientContext {
 public:
  // caFile: OS path of a PEM file of trusted CAs; empty: the system's store.
  // Throws ETlsError when the file cannot be read or holds no certificate.
  explicit ClientContext(const std::string& caFile);

  SSL_CTX* Get() const { return context_.get(); }

 private:
  struct Free {
    void operator()(SSL_CTX* context) const;
  };
  std::unique_ptr<SSL_CTX, Free> context_;
};

}  // namespace ftp::tls
