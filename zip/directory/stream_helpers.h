// Small stream helpers of the directory reader.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "platform/stream.h"

namespace zip {

// Reads exactly length bytes as a text; the platform's EReadError when the
// stream ends first.
inline std::string ReadText(platform::TStream& stream, size_t length) {
  std::string text(length, '\0');
  stream.ReadBuffer(text.data(), static_cast<int64_t>(length));
  return text;
}

// Puts a stream back where it was when the scope ends, also by an exception.
class PositionScope {
 public:
  explicit PositionScope(platform::TStream& stream) : stream_(stream), position_(stream.Position()) {}
  ~PositionScope() {
    try {
      stream_.SetPosition(position_);
    } catch (const std::exception&) {
      // A read-only stream fails a seek only when its file has gone bad, and
      // then the read that this scope guards has already raised that error.
    }
  }
  PositionScope(const PositionScope&) = delete;
  PositionScope& operator=(const PositionScope&) = delete;

 private:
  platform::TStream& stream_;
  int64_t position_;
};

}  // namespace zip
