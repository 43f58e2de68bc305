/*
 * Applies one name rule in two places: RequireName sets it on an SSL object before the handshake,
 * and CertificateCarries checks a DER certificate afterwards; both tell IP text from DNS names
 * through IsIpAddress.
 */
#include "ftp/tls_names.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <memory>

namespace ftp::tls {

namespace {

constexpr unsigned kHostFlags = X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS;

}  // namespace

bool IsIpAddress(const std::string& name) {
  // OpenSSL's own reading of an address, the one its IP check uses.
  std::unique_ptr<ASN1_OCTET_STRING, decltype(&ASN1_OCTET_STRING_free)> address(a2i_IPADDRESS(name.c_str()),
                                                                               ASN1_OCTET_STRING_free);
  // a2i_IPADDRESS returns null for text it cannot read as an address, so any non-null result means
  // an IP; the unique_ptr frees it.
  return address != nullptr;
}

bool RequireName(SSL* ssl, const std::string& name) {
  if (name.empty()) return false;
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  // An IP address gets no server name indication, since SNI carries only host names.
  if (IsIpAddress(name)) return X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str()) == 1;
  X509_VERIFY_PARAM_set_hostflags(param, kHostFlags);
  return SSL_set1_host(ssl, name.c_str()) == 1 && SSL_set_tlsext_host_name(ssl, name.c_str()) == 1;
}

bool CertificateCarries(const std::string& der, const std::string& name) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<X509, decltype(&X509_free)> certificate(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())),
                                                           X509_free);
  if (!certificate || name.empty()) return false;
  if (IsIpAddress(name)) return X509_check_ip_asc(certificate.get(), name.c_str(), 0) == 1;
  return X509_check_host(certificate.get(), name.c_str(), name.size(), kHostFlags, nullptr) == 1;
}

}  // namespace ftp::tls
