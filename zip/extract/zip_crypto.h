// The traditional PKWARE encryption of ZIP entries, as the application
// note describes it: three 32-bit keys initialised from the password and
// updated with every plain byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zip {

constexpr int64_t kEncryptionHeaderSize = 12;

class TZipCrypto {
 public:
  // Starts the keys afresh from the password's bytes as they are.
  void Init(const std::string& password);
  // Decrypts in place, updating the keys with each plain byte.
  void Decrypt(std::span<uint8_t> bytes);

 private:
  struct TKeys {
    uint32_t key0 = 0, key1 = 0, key2 = 0;
  };
  TKeys keys_;
};

// The byte the twelfth decrypted header byte must equal: the high byte of
// the DOS time for an entry with a data descriptor (whose CRC was not
// known when the header was written), else the high byte of the CRC-32.
uint8_t PasswordCheckByte(bool hasDataDescriptor, uint32_t storedDateTime, uint32_t crc32);

}  // namespace zip
