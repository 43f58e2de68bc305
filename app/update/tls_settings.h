// The TLS settings of one server connection, [ftp] or [info] in update.ini:
//
//   tls=off|required   off (the default): clear text, as always; required:
//                      TLS or no connection at all, never a fallback
//   ca_file=PATH       a PEM file of the CAs to trust, relative to the
//                      installation directory; empty: the system's store
//   tls_name=NAME      the name the server's certificate must carry; empty:
//                      the section's host. An IP address is matched against
//                      the certificate's IP address entries only.
//
// A tls value other than off or required is refused, so that a typo never
// gives clear text. Nothing turns the certificate checks off.
#pragma once

#include <string>

#include "ftp/tls_policy.h"
#include "platform/errors.h"

namespace app::tls {

// A TLS setting that cannot be followed.
class ETlsSettingError : public platform::Exception {
  using Exception::Exception;
};

// The settings as update.ini gives them (GBK).
struct TlsSettings {
  std::string mode = "off";
  std::string caFile;
  std::string name;
};

// What a connection does with them.
using ftp::tls::TlsPolicy;

// section names the settings in messages ("ftp", "info"); host is the
// section's host; installDir the installation directory (internal path).
// Throws ETlsSettingError for a tls value other than off or required.
TlsPolicy ResolveTls(const TlsSettings& settings, const std::string& section, const std::string& host,
                     const std::string& installDir);

}  // namespace app::tls
