// update.ini in the installation directory: where the two servers are and
// the file server's account. A missing file or key takes the default below.
//
//   [info]
//   host=127.0.0.1
//   port=44690
//   token=VELMORA-UPDATE-01
//   timeout=30
//   tls=off
//   ca_file=
//   tls_name=
//   [ftp]
//   host=127.0.0.1
//   port=21
//   user=anonymous
//   password=
//   timeout=60
//   tls=off
//   ca_file=
//   tls_name=
//   [log]
//   enabled=1
//   [security]
//   public_key=RWQ...
//
// token is the request's first line, 17 ASCII characters agreed with the
// update-information server; [info] timeout is how many seconds the whole
// exchange with it may take, from connecting to the reply's end, before it
// counts as a socket error, however the bytes trickle. [ftp] timeout is how
// many seconds any read or write on the file server's connections may wait
// for a byte before the connection counts as broken (connecting has its own
// 30 seconds). tls, ca_file and tls_name ask for TLS on that server's
// connections and say how its certificate is checked (app/update/tls_settings.h);
// absent, the connection is clear text as always. [log] enabled=0 turns the support log off. The password is
// never written to a log or shown.
// public_key is the key line of the vendor's minisign.pub (base64, starting
// with "RW"): when set, every archive must carry its minisign signature
// (app/run_verification.h); empty, nothing is signed or checked.
// Values follow QSettings' INI rules: "\" is written "\\" and '"' is
// written '\"', and a value holding ";" or "," goes in double quotes
// (unquoted, ";" starts a comment and "," makes a list, which reads as empty).
#pragma once

#include <cstdint>
#include <string>

#include "app/update/tls_settings.h"

namespace app {

struct UpdateSettings {
  std::string infoHost = "127.0.0.1";
  uint16_t infoPort = 44690;
  std::string token = "VELMORA-UPDATE-01";
  int infoTimeoutSeconds = 30;
  tls::TlsSettings infoTls{};
  std::string ftpHost = "127.0.0.1";
  uint16_t ftpPort = 21;
  std::string ftpUser = "anonymous";
  std::string ftpPassword;
  int ftpTimeoutSeconds = 60;
  tls::TlsSettings ftpTls{};
  bool logEnabled = true;
  std::string publicKey;  // empty: archives are not signed
};

// Reads installDir + "update.ini" (internal path). Texts come back in GBK. A
// port that is not a number from 1 to 65535 keeps its default.
UpdateSettings LoadSettings(const std::string& installDir);

}  // namespace app
