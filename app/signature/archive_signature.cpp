#include "app/signature/archive_signature.h"

#include <sodium.h>

#include <charconv>
#include <exception>
#include <vector>

#include "app/signature/signature_reasons.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/ui_hooks.h"

namespace app {

namespace {

namespace reasons = signature_reasons;

// The archive is hashed in blocks of this size: the memory it takes,
// whatever the archive's size.
constexpr size_t kHashBlockBytes = 256 * 1024;

// The fields of a trusted comment as minisign writes it:
// "timestamp:N<TAB>file:NAME<TAB>hashed".
constexpr std::string_view kTimestampField = "timestamp:";
constexpr std::string_view kFileField = "file:";
constexpr char kFieldSeparator = '\t';

struct TrustedFields {
  std::optional<std::string_view> timestamp;
  std::optional<std::string_view> file;
};

TrustedFields FieldsOf(std::string_view comment) {
  TrustedFields fields;
  while (true) {
    size_t end = comment.find(kFieldSeparator);
    std::string_view field = comment.substr(0, end);
    if (field.starts_with(kTimestampField) && !fields.timestamp)
      fields.timestamp = field.substr(kTimestampField.size());
    else if (field.starts_with(kFileField) && !fields.file)
      fields.file = field.substr(kFileField.size());
    if (end == std::string_view::npos) return fields;
    comment.remove_prefix(end + 1);
  }
}

std::optional<int64_t> Seconds(std::string_view digits) {
  int64_t value = 0;
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The .minisig's bytes, one more than the largest allowed at most, or why
// they cannot be had.
minisign::Parsed<std::string> ReadSignatureFile(const std::string& path) {
  if (!platform::FileExists(path)) return {std::nullopt, reasons::kMissing};
  try {
    platform::TFileStream file(path, platform::fmOpenRead | platform::fmShareDenyNone);
    std::string bytes(minisign::kMaxSignatureFileBytes + 1, '\0');
    int64_t got = 0;
    while (got < static_cast<int64_t>(bytes.size())) {
      int64_t read = file.Read(bytes.data() + got, static_cast<int64_t>(bytes.size()) - got);
      if (read <= 0) break;
      got += read;
    }
    bytes.resize(static_cast<size_t>(got));
    return {std::move(bytes), {}};
  } catch (const std::exception& error) {
    return {std::nullopt, std::string(reasons::kUnreadable) + " (" + error.what() + ")"};
  }
}

// The BLAKE2b-512 hash of the file, read as a stream.
minisign::Parsed<std::array<unsigned char, crypto_generichash_BYTES_MAX>> HashOf(const std::string& path) {
  try {
    platform::TFileStream file(path, platform::fmOpenRead | platform::fmShareDenyNone);
    crypto_generichash_state state;
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_init(&state, nullptr, 0, hash.size());
    std::vector<unsigned char> block(kHashBlockBytes);
    while (int64_t got = file.Read(block.data(), static_cast<int64_t>(block.size()))) {
      crypto_generichash_update(&state, block.data(), static_cast<unsigned long long>(got));
      // The window stays painted while a large archive is read, as it does
      // while the engine extracts.
      platform::PumpMessages();
    }
    crypto_generichash_final(&state, hash.data(), hash.size());
    return {hash, {}};
  } catch (const std::exception& error) {
    return {std::nullopt, std::string(reasons::kArchiveUnreadable) + " (" + error.what() + ")"};
  }
}

// Steps 2 to 4: the signature file as far as it can be believed without
// the archive.
minisign::Parsed<minisign::SignatureFile> TrustedSignature(const minisign::PublicKey& key,
                                                           const std::string& signaturePath) {
  minisign::Parsed<std::string> bytes = ReadSignatureFile(signaturePath);
  if (!bytes.value) return {std::nullopt, bytes.refusal};
  minisign::Parsed<minisign::SignatureFile> parsed = minisign::ParseSignatureFile(*bytes.value);
  if (!parsed.value) return parsed;
  const minisign::SignatureFile& signature = *parsed.value;
  if (signature.algorithm == minisign::kLegacySignature) return {std::nullopt, reasons::kLegacy};
  if (signature.algorithm != minisign::kHashedSignature) return {std::nullopt, reasons::kUnknownAlgorithm};
  if (signature.keyId != key.keyId) return {std::nullopt, reasons::kAnotherKey};
  std::vector<unsigned char> signedText(signature.signature.begin(), signature.signature.end());
  signedText.insert(signedText.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (crypto_sign_verify_detached(signature.globalSignature.data(), signedText.data(), signedText.size(),
                                  key.key.data()) != 0)
    return {std::nullopt, reasons::kCommentNotSigned};
  return parsed;
}

}  // namespace

TSignatureVerifier::TSignatureVerifier(std::string_view publicKeyLine) {
  // Safe to call again; it fails only where the system has no source of
  // randomness, which verifying does not need, yet libsodium wants it done.
  if (sodium_init() < 0) {
    key_ = {std::nullopt, "libsodium cannot be initialised"};
    return;
  }
  key_ = minisign::ParsePublicKey(publicKeyLine);
}

SignatureVerdict TSignatureVerifier::Verify(const std::string& archivePath, const std::string& signaturePath,
                                            const std::string& archiveName, std::optional<int64_t> floor) const {
  if (!key_.value) return {key_.refusal, true};
  minisign::Parsed<minisign::SignatureFile> signature = TrustedSignature(*key_.value, signaturePath);
  if (!signature.value) return {signature.refusal};
  TrustedFields fields = FieldsOf(signature.value->trustedComment);
  if (!fields.file || !fields.timestamp) return {reasons::kNamesNoFile};
  std::optional<int64_t> timestamp = Seconds(*fields.timestamp);
  if (!timestamp) return {reasons::kBadTimestamp};
  // minisign writes the signer's file name in UTF-8.
  if (*fields.file != platform::GbkToUtf8(archiveName))
    return {reasons::kForAnotherFile + platform::Utf8ToGbk(*fields.file)};
  if (floor && *timestamp < *floor) return {reasons::kOlder};
  auto hash = HashOf(archivePath);
  if (!hash.value) return {hash.refusal};
  if (crypto_sign_verify_detached(signature.value->signature.data(), hash.value->data(), hash.value->size(),
                                  key_.value->key.data()) != 0)
    return {reasons::kMismatch};
  return {{}, false, *timestamp};
}

}  // namespace app
