// Deterministic sample contents for extraction tests: text that compresses
// like source code or documents, and bytes that do not compress at all.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// size bytes of words and line breaks drawn from a small vocabulary.
inline std::string SampleText(size_t size, uint32_t seed = 1) {
  static const char* const kWords[] = {"update", "archive", "entry", "the", "of", "directory", "砚溪", "file",
                                       "0x1F", "return", "{", "}", "int", "while", "data", "\t", "=", ";"};
  std::string text;
  text.reserve(size + 16);
  uint32_t state = seed;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    text += kWords[(state >> 16) % (sizeof kWords / sizeof kWords[0])];
    text += ((state >> 8) % 11 == 0) ? '\n' : ' ';
  }
  text.resize(size);
  return text;
}

// size bytes with no redundancy a compressor could use.
inline std::string SampleNoise(size_t size, uint64_t seed = 1) {
  std::string bytes(size, '\0');
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  for (char& c : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

}  // namespace testing_support
