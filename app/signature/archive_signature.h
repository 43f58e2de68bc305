// Whether an update archive is the one the vendor signed with minisign
// (app/minisign_files.h), checked with libsodium and nothing else:
//
//   1. the public key can be used (it is set but malformed: every archive
//      is refused with the key's reason);
//   2. the .minisig is there, at most 4 KB, and in minisign's format;
//   3. its algorithm is "ED" (the legacy "Ed" signs the file itself and is
//      refused) and its key id is the key's;
//   4. the global signature holds over the signature and the trusted
//      comment, whose "timestamp:" and "file:" fields are then believed;
//   5. "file:" is the archive's name from the reply, in UTF-8, byte for byte
//      (a genuine archive under another name is refused);
//   6. the timestamp is not older than the newest one installed before;
//   7. the signature holds over the BLAKE2b-512 hash of the file, which is
//      read as a stream, so memory stays the same whatever its size.
//
// The first rule broken is the refusal (app/signature_reasons.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/signature/minisign_files.h"

namespace app {

struct SignatureVerdict {
  std::string refusal;      // why the archive is refused (GBK); empty when it passed
  bool keyAtFault = false;  // the refusal is the public key's, not the archive's
  int64_t timestamp = 0;    // the signature's time (seconds since 1970) once it passed
  bool Passed() const { return refusal.empty(); }
};

class TSignatureVerifier {
 public:
  // publicKeyLine: update.ini's [security] public_key, not empty.
  explicit TSignatureVerifier(std::string_view publicKeyLine);

  // archivePath and signaturePath are internal paths; archiveName is the
  // archive's name as the reply gave it (GBK); floor, when known, is the
  // newest signature time installed before.
  SignatureVerdict Verify(const std::string& archivePath, const std::string& signaturePath,
                          const std::string& archiveName, std::optional<int64_t> floor) const;

 private:
  minisign::Parsed<minisign::PublicKey> key_;
};

}  // namespace app
