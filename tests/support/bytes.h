// Little-endian byte builder for hand-made records in tests.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

class Bytes {
 public:
  Bytes& U8(uint8_t v) { return Put(v, 1); }
  Bytes& U16(uint16_t v) { return Put(v, 2); }
  Bytes& U32(uint32_t v) { return Put(v, 4); }
  Bytes& U64(uint64_t v) { return Put(v, 8); }
  Bytes& Raw(const std::string& bytes) {
    data_ += bytes;
    return *this;
  }
  const std::string& Str() const { return data_; }
  size_t Size() const { return data_.size(); }

 private:
  // Appends the low width bytes of v, least significant first, and drops any higher bytes. For
  // example, U16(0x1234) appends 0x34 and then 0x12, and U8(0x1FF) appends only 0xFF.
  Bytes& Put(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) data_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  std::string data_;
};

}  // namespace testing_support
