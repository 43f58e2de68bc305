// Test-only encoders of the three oldest ZIP methods (Shrink, Reduce,
// Implode), written from the application note. No tool on this machine
// makes such data; the tests make them to check the decoders' round trips,
// with options that force the cases real archives rarely show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Bits packed least significant bit first, as every old method reads them.
class BitWriter {
 public:
  void Put(uint32_t value, int bits);
  // A code sent most significant bit first (Implode's trees).
  void PutReversed(uint32_t code, int bits);
  void Byte(uint8_t b) { Put(b, 8); }
  std::string Finish();

 private:
  std::string out_;
  uint32_t buffer_ = 0;
  int count_ = 0;
};

struct ShrinkOptions {
  // Table size at which the encoder frees the leaves (256,2); the format's
  // own limit is 8,192.
  int clearAt = 8192;
};
std::string Shrink(const std::string& data, const ShrinkOptions& options = {});

// One LZ77 token: a literal (length 0) or a match.
struct Token {
  uint8_t literal = 0;
  int length = 0;
  int distance = 0;
};

struct MatchOptions {
  int minLength = 3;
  int maxLength = 258;
  int maxDistance = 4096;
  // Let matches reach before the start of the data, which reads as zeros.
  bool zerosBeforeStart = false;
  // Hash-chain steps per position (speed against ratio).
  int chainLimit = 32;
};
std::vector<Token> FindMatches(const std::string& data, const MatchOptions& options);

struct ReduceOptions {
  int factor = 4;               // 1 to 4: methods 2 to 5
  int followerSetSize = 32;     // at most this many followers per byte (0 to 63)
  bool zerosBeforeStart = false;
};
std::string Reduce(const std::string& data, const ReduceOptions& options = {});

struct ImplodeOptions {
  bool literalTree = true;  // general purpose flag bit 2
  bool bigWindow = true;    // 8 KB dictionary, flag bit 1
  bool zerosBeforeStart = false;
};
std::string Implode(const std::string& data, const ImplodeOptions& options = {});
// The general purpose flags an imploded entry needs.
uint16_t ImplodeFlags(const ImplodeOptions& options);

}  // namespace testing_support
