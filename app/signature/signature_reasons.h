// Why an archive's signature is refused: the texts that follow the
// archive's name on standard error ("patch1.zip: signed by another key").
// The README lists them; keep the two alike.
#pragma once

namespace app::signature_reasons {

// update.ini's [security] public_key is set but cannot be used: every
// archive is refused with it.
inline constexpr char kKeyNotBase64[] = "public_key in update.ini is not valid base64";
inline constexpr char kKeyWrongLength[] = "public_key in update.ini has the wrong length";
inline constexpr char kKeyNotEd25519[] = "public_key in update.ini is not an Ed25519 key";

// The .minisig as a file.
inline constexpr char kMissing[] = "the signature is missing";
inline constexpr char kUnreadable[] = "the signature cannot be read";
inline constexpr char kTooLarge[] = "the signature is larger than 4096 bytes";
inline constexpr char kTruncated[] = "the signature is truncated";
inline constexpr char kNotMinisign[] = "the signature is not in minisign's format";
inline constexpr char kNotBase64[] = "the signature is not valid base64";
inline constexpr char kWrongLength[] = "the signature has the wrong length";

// What it says.
inline constexpr char kLegacy[] = "the signature is of the legacy kind, which is not accepted";
inline constexpr char kUnknownAlgorithm[] = "the signature's algorithm is unknown";
inline constexpr char kAnotherKey[] = "signed by another key";
inline constexpr char kCommentNotSigned[] = "the trusted comment does not match its signature";
inline constexpr char kNamesNoFile[] = "the signature names no file";
inline constexpr char kBadTimestamp[] = "the signature's timestamp is not a number";
// Followed by the name the trusted comment gives.
inline constexpr char kForAnotherFile[] = "the signature is for ";
inline constexpr char kOlder[] = "older than what is installed";

// The archive against it.
inline constexpr char kMismatch[] = "the signature does not match the archive";
inline constexpr char kArchiveUnreadable[] = "the archive cannot be read";

}  // namespace app::signature_reasons
