// A read-ahead and write-behind buffer over another stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/stream.h"

namespace zip {

enum class TBufferState : uint8_t { Idle = 0, Reading = 1, Writing = 2 };

class TS_BufferStream : public platform::TStream {
 public:
  TS_BufferStream(platform::TStream* source, int32_t bufferSize);
  ~TS_BufferStream() override;  // writes pending bytes; flushes to disk when asked
  TS_BufferStream(const TS_BufferStream&) = delete;
  TS_BufferStream& operator=(const TS_BufferStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, int origin) override;

  virtual bool FillBuffer();
  virtual bool FlushBuffer();
  virtual void PutBack(uint8_t byte);

  std::function<void()> AfterFill;
  std::function<void()> AfterFlush;
  bool FlushOnDestroy = false;

  TBufferState State() const { return state_; }
  bool Written() const { return written_; }
  int32_t BufferSize() const { return bufferSize_; }

 protected:
  platform::TStream* Source() const { return source_; }
  // Writes pending bytes (called by the destructor of the most derived
  // class that still has its source alive).
  void FinishWriting();

 private:
  platform::TStream* source_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint8_t* cursor_ = nullptr;  // none until something is buffered
  uint8_t* bufferEnd_;
  int32_t bufferSize_;
  TBufferState state_ = TBufferState::Idle;
  bool written_ = false;
};

}  // namespace zip
