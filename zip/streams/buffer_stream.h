// A read-ahead and write-behind buffer over another stream.
//
// The logical position is Source's position plus a correction: Cursor -
// BufferEnd (zero or negative) while Reading, Cursor - Buffer while Writing,
// 0 while Idle. Source's position is kept here as well, so that asking the
// position costs no call on Source; nobody else may move Source while it is
// buffered.
//
// Small transfers cost one call on Source per buffer. A transfer of a whole
// buffer or more that finds the buffer empty goes straight to Source, so the
// 32 KB blocks of the decoders cost one call each and no copy; after such a
// read nothing is buffered to put back. A seek to a place inside the
// read-ahead moves the cursor and costs nothing either.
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
  // Origins 0, 1, 2; from the end the offset counts backwards whatever its
  // sign. A seek to the current position keeps the buffered bytes.
  // platform::Exception "Invalid seek origin (%d)" or, when pending bytes
  // cannot be written first, "Seek error".
  int64_t Seek(int64_t offset, int origin) override;

  // Reads the next block of Source into the buffer; true when a byte came.
  virtual bool FillBuffer();
  // Writes the pending bytes to Source; true when it took all of them. The
  // bytes it did not take are dropped either way.
  virtual bool FlushBuffer();
  // Steps back one byte in the buffer and stores byte there;
  // platform::EStreamError "Putback overflow" with nothing buffered before.
  virtual void PutBack(uint8_t byte);

  std::function<void()> AfterFill;
  std::function<void()> AfterFlush;
  bool FlushOnDestroy = false;

  TBufferState State() const { return state_; }
  bool Written() const { return written_; }
  int32_t BufferSize() const { return bufferSize_; }

 protected:
  platform::TStream* Source() const { return source_; }
  // Writes pending bytes and, when asked, has the system write the file to
  // disk: called by the destructor of the most derived class while its
  // source is still alive (and again, harmlessly, by this class's).
  void FinishWriting() noexcept;

 private:
  int64_t SourcePosition();
  int64_t LogicalPosition();
  // Gives back unread read-ahead by moving Source to the logical position.
  void DropReadAhead();
  // Transfers between Source and the caller without the buffer, for
  // requests of a whole buffer or more while nothing is buffered.
  int64_t ReadDirect(uint8_t* dest, int64_t count);
  int64_t WriteDirect(const uint8_t* src, int64_t count);

  platform::TStream* source_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint8_t* cursor_ = nullptr;  // none until something is buffered
  uint8_t* bufferEnd_;
  int32_t bufferSize_;
  TBufferState state_ = TBufferState::Idle;
  bool written_ = false;
  bool finished_ = false;
  bool putBack_ = false;  // the read-ahead holds a byte put back, not the source's
  int64_t sourcePosition_ = -1;  // -1: not known yet
  int64_t lastDropped_ = 0;      // bytes the last FlushBuffer could not write
};

}  // namespace zip
