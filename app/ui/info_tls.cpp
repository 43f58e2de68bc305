/*
 * Prepares the info socket's TLS and words its failures. ConfigureInfoTls sets TLS 1.2 or later,
 * peer verification, an optional CA file and the name to verify, and throws ETlsSettingError when
 * there is no TLS backend or no usable CA certificate. InfoTlsFailure reduces Qt's error list to
 * one reason. InfoPeerNameFailure checks the peer certificate's names through ftp::tls.
 */
#include "app/ui/info_tls.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include "ftp/tls_names.h"

namespace app {

namespace {

bool IsNameError(QSslError::SslError error) {
  return error == QSslError::HostNameMismatch;
}

}  // namespace

void ConfigureInfoTls(QSslSocket& socket, const tls::TlsPolicy& policy) {
  if (!QSslSocket::supportsSsl())
    throw tls::ETlsSettingError("Qt has no TLS backend here (its OpenSSL plugin or libssl is missing)");
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setProtocol(QSsl::TlsV1_2OrLater);
  configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
  // An empty caFile keeps the default configuration's authorities.
  if (!policy.caFile.empty()) {
    QList<QSslCertificate> authorities =
        QSslCertificate::fromPath(QString::fromStdString(policy.caFile), QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (authorities.isEmpty())
      throw tls::ETlsSettingError("the CA file " + policy.caFile + " cannot be read or holds no certificate");
    configuration.setCaCertificates(authorities);
  }
  socket.setSslConfiguration(configuration);
  socket.setPeerVerifyName(QString::fromStdString(policy.name));
}

std::string InfoTlsFailure(const QList<QSslError>& errors) {
  // The chain is judged before the name, as OpenSSL's verification does.
  std::string name;
  for (const QSslError& error : errors) {
    // Any error other than a name mismatch is returned at once: for example, {HostNameMismatch,
    // UnableToGetLocalIssuerCertificate} gives the issuer error's text.
    if (!IsNameError(error.error())) return "certificate not trusted: " + error.errorString().toStdString();
    name = "name mismatch: " + error.errorString().toStdString();
  }
  // An empty list gives the bare "certificate not trusted".
  return name.empty() ? "certificate not trusted" : name;
}

std::string InfoPeerNameFailure(const QSslSocket& socket, const std::string& name) {
  QByteArray der = socket.peerCertificate().toDer();
  // An empty result means the certificate carries the name.
  if (ftp::tls::CertificateCarries(der.toStdString(), name)) return {};
  return "name mismatch: the certificate does not carry " +
         std::string(ftp::tls::IsIpAddress(name) ? "the IP address " : "the name ") + name;
}

}  // namespace app
