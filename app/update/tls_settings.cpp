/*
 * Turns one section's tls, ca_file and tls_name settings into the policy a connection follows.
 * tls=off gives the default policy, required fills in the name to check and the CA file, and any
 * other value throws.
 */
#include "app/update/tls_settings.h"

#include "platform/paths.h"

namespace app::tls {

TlsPolicy ResolveTls(const TlsSettings& settings, const std::string& section, const std::string& host,
                     const std::string& installDir) {
  TlsPolicy policy;
  if (settings.mode == "off") return policy;
  if (settings.mode != "required")
    throw ETlsSettingError("the setting [" + section + "] tls=\"" + settings.mode +
                           "\" is neither off nor required; no connection is made");
  policy.required = true;
  policy.name = settings.name.empty() ? host : settings.name;
  if (!settings.caFile.empty()) {
    // A path of the system's own form ("/etc/...") counts as absolute too.
    bool absolute = settings.caFile.front() == '/' || platform::IsAbsolutePath(settings.caFile);
    // A relative ca_file is joined to installDir with one "\" between them, so "ca.pem" under
    // "C:\App" gives "C:\App\ca.pem".
    std::string path =
        absolute ? settings.caFile : platform::IncludeTrailingBackslash(installDir) + settings.caFile;
    policy.caFile = platform::ToOsPath(path);
  }
  return policy;
}

}  // namespace app::tls
