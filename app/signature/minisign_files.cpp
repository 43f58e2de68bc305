#include "app/signature/minisign_files.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "app/signature/signature_reasons.h"
#include "platform/text.h"

namespace app::minisign {

std::string SignatureNameOf(std::string_view archive) { return std::string(archive) + std::string(kSignatureSuffix); }

bool IsSignatureName(std::string_view name) {
  return name.size() >= kSignatureSuffix.size() &&
         platform::AnsiSameText(name.substr(name.size() - kSignatureSuffix.size()), kSignatureSuffix);
}

namespace {

namespace reasons = signature_reasons;

// One base64 line (standard alphabet, padded, nothing else on it) that must
// decode to exactly out.size() bytes: the reason given when it is no base64
// or decodes to another length, empty when it is right.
std::string DecodeLine(std::string_view text, std::span<unsigned char> out, const char* notBase64,
                       const char* wrongLength) {
  // Room for whatever the text holds, so that a line of another length is
  // told apart from one that is not base64 at all.
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return notBase64;
  if (length != out.size()) return wrongLength;
  std::copy_n(bytes.begin(), length, out.begin());
  return {};
}

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The file's lines without their "\n" or "\r\n".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The line of the algorithm, key id and signature.
std::string ReadSignatureLine(std::string_view line, SignatureFile& file) {
  std::array<unsigned char, kAlgorithmBytes + kKeyIdBytes + kSignatureBytes> bytes{};
  std::string refusal = DecodeLine(line, bytes, reasons::kNotBase64, reasons::kWrongLength);
  if (!refusal.empty()) return refusal;
  file.algorithm.assign(reinterpret_cast<const char*>(bytes.data()), kAlgorithmBytes);
  std::memcpy(file.keyId.data(), bytes.data() + kAlgorithmBytes, kKeyIdBytes);
  std::memcpy(file.signature.data(), bytes.data() + kAlgorithmBytes + kKeyIdBytes, kSignatureBytes);
  return {};
}

}  // namespace

Parsed<PublicKey> ParsePublicKey(std::string_view line) {
  std::array<unsigned char, kAlgorithmBytes + kKeyIdBytes + kPublicKeyBytes> bytes{};
  std::string refusal = DecodeLine(Trimmed(line), bytes, reasons::kKeyNotBase64, reasons::kKeyWrongLength);
  if (!refusal.empty()) return {std::nullopt, refusal};
  if (std::string_view(reinterpret_cast<const char*>(bytes.data()), kAlgorithmBytes) != kEd25519Key)
    return {std::nullopt, reasons::kKeyNotEd25519};
  PublicKey key;
  std::memcpy(key.keyId.data(), bytes.data() + kAlgorithmBytes, kKeyIdBytes);
  std::memcpy(key.key.data(), bytes.data() + kAlgorithmBytes + kKeyIdBytes, kPublicKeyBytes);
  return {key, {}};
}

Parsed<SignatureFile> ParseSignatureFile(std::string_view text) {
  if (text.size() > kMaxSignatureFileBytes) return {std::nullopt, reasons::kTooLarge};
  std::vector<std::string_view> lines = Lines(text);
  // untrusted comment, signature, trusted comment, global signature; what
  // follows them is not read.
  constexpr size_t kLines = 4;
  if (lines.size() < kLines || lines[kLines - 1].empty()) return {std::nullopt, reasons::kTruncated};
  if (!lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
    return {std::nullopt, reasons::kNotMinisign};
  SignatureFile file;
  std::string refusal = ReadSignatureLine(lines[1], file);
  if (refusal.empty()) refusal = DecodeLine(lines[3], file.globalSignature, reasons::kNotBase64, reasons::kWrongLength);
  if (!refusal.empty()) return {std::nullopt, refusal};
  file.trustedComment = std::string(lines[2].substr(kTrustedPrefix.size()));
  return {std::move(file), {}};
}

}  // namespace app::minisign
