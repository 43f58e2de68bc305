// The one rule for the name a server's certificate must carry: an IP
// address (IPv4 or IPv6 text) is matched against the certificate's IP
// address entries, never against a DNS name; any other name against its DNS
// names (wildcards only as a whole left-most label), OpenSSL's host check.
#pragma once

#include <openssl/types.h>

#include <string>

namespace ftp::tls {

bool IsIpAddress(const std::string& name);

// Makes the verification of ssl require name; false when OpenSSL refuses it.
// Sets the server name indication for a DNS name.
bool RequireName(SSL* ssl, const std::string& name);

// Whether the DER certificate carries name, by the same rule.
bool CertificateCarries(const std::string& der, const std::string& name);

}  // namespace ftp::tls
