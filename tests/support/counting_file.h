// A platform file stream that counts the reads, writes and seeks made on it, to
// show how many system calls a buffered stream above it costs.
#pragma once

#include <cstdint>

#include "platform/stream.h"

namespace testing_support {

class CountingFile : public platform::TFileStream {
 public:
  using TFileStream::TFileStream;
  int64_t Read(void* buffer, int64_t count) override {
    ++reads;
    return TFileStream::Read(buffer, count);
  }
  int64_t Write(const void* buffer, int64_t count) override {
    ++writes;
    return TFileStream::Write(buffer, count);
  }
  int64_t Seek(int64_t offset, int origin) override {
    ++seeks;
    return TFileStream::Seek(offset, origin);
  }
  int64_t reads = 0;
  int64_t writes = 0;
  int64_t seeks = 0;
};

}  // namespace testing_support
