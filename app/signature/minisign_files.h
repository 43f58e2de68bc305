// The two files of minisign that the updater reads: the public key line
// (update.ini's [security] public_key) and an archive's ".minisig".
//
//   public key   base64 of "Ed" (2 bytes), the key id (8), the Ed25519
//                public key (32): 56 characters starting with "RW"
//   .minisig     untrusted comment: TEXT
//                base64 of the algorithm (2: "ED" for Ed25519 over the
//                  BLAKE2b-512 hash of the file, "Ed" for the legacy kind,
//                  over the file itself), the key id (8), the signature (64)
//                trusted comment: TEXT
//                base64 of the global signature (64): Ed25519 over the
//                  signature followed by the trusted comment's TEXT
//
// Every base64 line decodes to a fixed length; anything else is refused
// with its reason, never read past. The .minisig comes from the file
// server: nothing of it is trusted before the signatures are checked.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace app::minisign {

inline constexpr size_t kAlgorithmBytes = 2;
inline constexpr size_t kKeyIdBytes = 8;
inline constexpr size_t kPublicKeyBytes = 32;
inline constexpr size_t kSignatureBytes = 64;

// The key's algorithm, and the two signature algorithms.
inline constexpr std::string_view kEd25519Key = "Ed";
inline constexpr std::string_view kHashedSignature = "ED";
inline constexpr std::string_view kLegacySignature = "Ed";

inline constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
inline constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// A .minisig is a few hundred bytes; the updater neither fetches nor reads
// more than this of one.
inline constexpr size_t kMaxSignatureFileBytes = 4096;
// What an archive's signature file is called: the archive's name and this.
inline constexpr std::string_view kSignatureSuffix = ".minisig";

// The name of an archive's signature on the file server and in
// UpdateFileDir: the archive's name and ".minisig".
std::string SignatureNameOf(std::string_view archive);

// Whether a name is that of a signature (ends in ".minisig", ASCII letter
// case ignored, as the file systems of the product's users ignore it). With
// a public key set, no archive may be called so: it would be one with
// another archive's signature.
bool IsSignatureName(std::string_view name);

using KeyId = std::array<unsigned char, kKeyIdBytes>;
using Ed25519Signature = std::array<unsigned char, kSignatureBytes>;

struct PublicKey {
  KeyId keyId{};
  std::array<unsigned char, kPublicKeyBytes> key{};
};

struct SignatureFile {
  std::string algorithm;  // kAlgorithmBytes bytes, as found
  KeyId keyId{};
  Ed25519Signature signature{};
  std::string trustedComment;  // the text after the prefix
  Ed25519Signature globalSignature{};
};

// A file read, or why it could not be.
template <typename T>
struct Parsed {
  std::optional<T> value;
  std::string refusal;  // empty when value is set
};

// The public key line; spaces and line breaks around it are ignored.
Parsed<PublicKey> ParsePublicKey(std::string_view line);

// The whole .minisig (at most kMaxSignatureFileBytes); lines may end in
// "\n" or "\r\n".
Parsed<SignatureFile> ParseSignatureFile(std::string_view text);

}  // namespace app::minisign
