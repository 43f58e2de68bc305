// The output's CRC-32 against zlib's, over every way a block can fall:
// lengths around the 16-, 64- and 256-byte steps of carry-less folding and
// far beyond, any alignment, any register to continue from.
#include "zip/decode/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "tests/support/sample_data.h"

namespace decode_test {
namespace {

uint32_t ZlibRegister(uint32_t reg, const uint8_t* data, size_t length) {
  return ~static_cast<uint32_t>(::crc32_z(~reg, data, length));
}

TEST(Crc32, AgreesWithZlibForEveryLengthAlignmentAndRegister) {
  std::string noise = testing_support::SampleNoise(300000, 11);
  const auto* bytes = reinterpret_cast<const uint8_t*>(noise.data());
  std::mt19937 random(7);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (size_t n : {255u, 256u, 257u, 511u, 512u, 513u, 1023u, 1024u, 1025u, 32768u, 262143u, 262144u})
    lengths.push_back(n);
  for (size_t length : lengths) {
    for (size_t offset : {0u, 1u, 7u, 15u}) {
      for (uint32_t reg : {0xFFFFFFFFu, 0u, static_cast<uint32_t>(random())}) {
        ASSERT_EQ(zip::UpdateCrcRegister(reg, bytes + offset, length), ZlibRegister(reg, bytes + offset, length))
            << "length " << length << ", offset " << offset << ", register " << reg;
      }
    }
  }
}

// An entry's output comes in blocks; the register carries from one to the next.
TEST(Crc32, BlockAfterBlockEqualsTheWhole) {
  std::string text = testing_support::SampleText(100000, 3);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  uint32_t reg = 0xFFFFFFFF;
  for (size_t at = 0; at < text.size(); at += 999)
    reg = zip::UpdateCrcRegister(reg, bytes + at, std::min<size_t>(999, text.size() - at));
  EXPECT_EQ(~reg, static_cast<uint32_t>(::crc32_z(0, bytes, text.size())));
}

}  // namespace
}  // namespace decode_test
