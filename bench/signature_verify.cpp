// verify-signature: checks one archive against its minisign signature the
// way the installation step does (app/archive_signature.h), for
// bench/signature_verify.sh, which compares it with `minisign -V`.
//
//   verify-signature PUBLIC_KEY_LINE ARCHIVE [SIGNATURE]
//
// SIGNATURE defaults to ARCHIVE.minisig; the name the signature must give
// is ARCHIVE's file name. Exit status 0 when it passed, 1 with the reason.
#include <cstdio>
#include <string>

#include "app/signature/archive_signature.h"
#include "platform/encoding.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: verify-signature PUBLIC_KEY_LINE ARCHIVE [SIGNATURE]\n", stderr);
    return 2;
  }
  std::string archive = platform::FromOsPath(argv[2]);
  std::string signature = argc == 4 ? platform::FromOsPath(argv[3]) : archive + ".minisig";
  app::TSignatureVerifier verifier(argv[1]);
  app::SignatureVerdict verdict = verifier.Verify(archive, signature, platform::ExtractFileName(archive), std::nullopt);
  if (!verdict.Passed()) {
    std::fprintf(stderr, "verify-signature: %s\n", platform::GbkToUtf8(verdict.refusal).c_str());
    return 1;
  }
  std::printf("verified, signed at %lld\n", static_cast<long long>(verdict.timestamp));
  return 0;
}
