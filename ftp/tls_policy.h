// What a connection does about TLS: clear text, as the protocol always was,
// or TLS with the server's certificate checked against a CA file (or the
// system's store) and a name.
#pragma once

#include <string>

namespace ftp::tls {

struct TlsPolicy {
  bool required = false;
  std::string caFile;  // OS path; empty: the system's store
  std::string name;    // the name the certificate must carry
};

}  // namespace ftp::tls
