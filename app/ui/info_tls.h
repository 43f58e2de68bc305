// The update-information exchange in TLS ([info] tls=required): the
// QSslSocket set up with the same rules as the file server's connections
// (app/tls_settings.h): TLS 1.2 or later, the chain verified against
// ca_file or the system's store, the name checked by OpenSSL's rule
// (app/tls_names.h), an IP address against the certificate's IP entries.
#pragma once

#include <QList>
#include <QSslError>
#include <string>

#include "app/update/tls_settings.h"

class QSslSocket;

namespace app {

// Verification of the peer by policy. Throws tls::ETlsSettingError when Qt
// has no TLS backend or the CA file holds no certificate.
void ConfigureInfoTls(QSslSocket& socket, const tls::TlsPolicy& policy);

// Why the handshake's errors refuse the server, naming the check.
std::string InfoTlsFailure(const QList<QSslError>& errors);

// After the handshake: empty when the server's certificate carries name,
// else the reason ("name mismatch: ...").
std::string InfoPeerNameFailure(const QSslSocket& socket, const std::string& name);

}  // namespace app
