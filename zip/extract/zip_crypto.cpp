#include "zip/extract/zip_crypto.h"

#include <array>

namespace zip {

namespace {

constexpr uint32_t kCrcPolynomial = 0xEDB88320;  // the reflected CRC-32 of ZIP
constexpr uint32_t kKey0 = 0x12345678;
constexpr uint32_t kKey1 = 0x23456789;
constexpr uint32_t kKey2 = 0x34567890;
constexpr uint32_t kKeyMultiplier = 134775813;

// The engine's own copy of the CRC-32 table.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? kCrcPolynomial ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

constexpr uint32_t CrcStep(uint32_t crc, uint8_t b) { return kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8); }

// The key update with one plain byte.
template <typename Keys>
void UpdateKeys(Keys& k, uint8_t plain) {
  k.key0 = CrcStep(k.key0, plain);
  k.key1 = (k.key1 + (k.key0 & 0xFF)) * kKeyMultiplier + 1;
  k.key2 = CrcStep(k.key2, static_cast<uint8_t>(k.key1 >> 24));
}

// The 16-bit multiplication of the application note: temp * (temp ^ 1)
// with temp = key2 | 2 in 16 bits, of which the high byte is the stream byte.
template <typename Keys>
uint8_t DecryptByte(const Keys& k) {
  auto temp = static_cast<uint16_t>(k.key2 | 2);
  return static_cast<uint8_t>((static_cast<uint32_t>(temp) * (temp ^ 1u)) >> 8);
}

}  // namespace

void TZipCrypto::Init(const std::string& password) {
  keys_ = {kKey0, kKey1, kKey2};
  for (char c : password) UpdateKeys(keys_, static_cast<uint8_t>(c));
}

// The keys are worked on in a local copy: the bytes written may alias
// anything, so keys in the object would be reloaded after every byte.
void TZipCrypto::Decrypt(std::span<uint8_t> bytes) {
  TKeys k = keys_;
  for (uint8_t& b : bytes) {
    b = static_cast<uint8_t>(b ^ DecryptByte(k));
    UpdateKeys(k, b);
  }
  keys_ = k;
}

uint8_t PasswordCheckByte(bool hasDataDescriptor, uint32_t storedDateTime, uint32_t crc32) {
  return hasDataDescriptor ? static_cast<uint8_t>(storedDateTime >> 8) : static_cast<uint8_t>(crc32 >> 24);
}

}  // namespace zip
