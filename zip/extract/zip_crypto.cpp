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

}  // namespace

void TZipCrypto::Init(const std::string& password) {
  key0_ = kKey0;
  key1_ = kKey1;
  key2_ = kKey2;
  for (char c : password) UpdateKeys(static_cast<uint8_t>(c));
}

void TZipCrypto::UpdateKeys(uint8_t plain) {
  key0_ = CrcStep(key0_, plain);
  key1_ = (key1_ + (key0_ & 0xFF)) * kKeyMultiplier + 1;
  key2_ = CrcStep(key2_, static_cast<uint8_t>(key1_ >> 24));
}

// The 16-bit multiplication of the application note: temp * (temp ^ 1)
// with temp = key2 | 2 in 16 bits, of which the high byte is the stream byte.
uint8_t TZipCrypto::DecryptByte() const {
  uint16_t temp = static_cast<uint16_t>(key2_ | 2);
  return static_cast<uint8_t>((static_cast<uint32_t>(temp) * (temp ^ 1u)) >> 8);
}

void TZipCrypto::Decrypt(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) {
    b = static_cast<uint8_t>(b ^ DecryptByte());
    UpdateKeys(b);
  }
}

uint8_t PasswordCheckByte(bool hasDataDescriptor, uint32_t storedDateTime, uint32_t crc32) {
  return hasDataDescriptor ? static_cast<uint8_t>(storedDateTime >> 8) : static_cast<uint8_t>(crc32 >> 24);
}

}  // namespace zip
