// A stream over bytes held in memory, for feeding hand-made records and
// data to the engine's readers. It counts the reads made on it and can
// refuse writes past a limit, as a full disk does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/stream.h"

namespace testing_support {

class MemoryStream : public platform::TStream {
 public:
  explicit MemoryStream(std::string bytes = {}) : data_(std::move(bytes)) {}

  int64_t Read(void* buffer, int64_t count) override {
    ++reads_;
    if (count <= 0 || position_ >= Length()) return 0;
    const int64_t n = std::min(count, Length() - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }

  int64_t Write(const void* buffer, int64_t count) override {
    if (writeLimit_ >= 0) count = std::min(count, writeLimit_ - position_);
    if (count <= 0) return 0;
    const auto end = static_cast<size_t>(position_ + count);
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    return count;
  }

  int64_t Seek(int64_t offset, int origin) override {
    const int64_t base = origin == platform::soFromCurrent ? position_ : origin == platform::soFromEnd ? Length() : 0;
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
  }

  const std::string& Data() const { return data_; }
  // Number of Read calls so far.
  int Reads() const { return reads_; }
  // Writes stop at this size (a full disk); negative: no limit.
  void SetWriteLimit(int64_t limit) { writeLimit_ = limit; }

 private:
  int64_t Length() const { return static_cast<int64_t>(data_.size()); }

  std::string data_;
  int64_t position_ = 0;
  int reads_ = 0;
  int64_t writeLimit_ = -1;
};

}  // namespace testing_support
