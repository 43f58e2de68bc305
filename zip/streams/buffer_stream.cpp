#include "zip/streams/buffer_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/format.h"

namespace zip {

using platform::Exception;

TS_BufferStream::TS_BufferStream(platform::TStream* source, int32_t bufferSize)
    : source_(source), bufferSize_(bufferSize) {
  if (bufferSize < 1) throw std::invalid_argument("a stream buffer holds at least one byte");
  buffer_ = std::make_unique<uint8_t[]>(static_cast<size_t>(bufferSize));
  bufferEnd_ = buffer_.get() + bufferSize;
}

TS_BufferStream::~TS_BufferStream() { FinishWriting(); }

void TS_BufferStream::FinishWriting() noexcept {
  if (finished_) return;
  finished_ = true;
  // A destructor has no way to report: a caller that must know that every
  // byte reached the file calls FlushBuffer (and checks it) before letting
  // the stream go. Here a failure, or a notification that throws, can only
  // be dropped.
  try {
    if (state_ == TBufferState::Writing) FlushBuffer();
    if (FlushOnDestroy && written_) {
      if (auto* handleStream = dynamic_cast<platform::THandleStream*>(source_))
        platform::FlushFileHandle(handleStream->Handle());
    }
  } catch (...) {
  }
}

int64_t TS_BufferStream::SourcePosition() {
  if (sourcePosition_ < 0) sourcePosition_ = source_->Position();
  return sourcePosition_;
}

int64_t TS_BufferStream::LogicalPosition() {
  int64_t position = SourcePosition();
  if (state_ == TBufferState::Reading) return position - (bufferEnd_ - cursor_);
  if (state_ == TBufferState::Writing) return position + (cursor_ - buffer_.get());
  return position;
}

void TS_BufferStream::DropReadAhead() {
  if (state_ != TBufferState::Reading || cursor_ == bufferEnd_) return;
  int64_t position = LogicalPosition();
  sourcePosition_ = -1;
  sourcePosition_ = source_->Seek(position, platform::soFromBeginning);
}

int64_t TS_BufferStream::ReadDirect(uint8_t* dest, int64_t count) {
  int64_t before = sourcePosition_;
  sourcePosition_ = -1;  // unknown should Source raise
  int64_t got = source_->Read(dest, count);
  if (before >= 0) sourcePosition_ = before + got;
  cursor_ = bufferEnd_ = buffer_.get();
  state_ = TBufferState::Idle;
  putBack_ = false;
  return got;
}

int64_t TS_BufferStream::WriteDirect(const uint8_t* src, int64_t count) {
  int64_t before = sourcePosition_;
  sourcePosition_ = -1;
  int64_t took = source_->Write(src, count);
  if (before >= 0) sourcePosition_ = before + took;
  return took;
}

bool TS_BufferStream::FillBuffer() {
  // Pending bytes go out first, so that the next block is read after them.
  if (state_ == TBufferState::Writing && !FlushBuffer()) throw platform::EWriteError("Stream write error");
  int64_t before = sourcePosition_;
  sourcePosition_ = -1;  // unknown should Source raise
  int64_t got = source_->Read(buffer_.get(), bufferSize_);
  if (before >= 0) sourcePosition_ = before + got;
  cursor_ = buffer_.get();
  bufferEnd_ = buffer_.get() + got;
  state_ = got > 0 ? TBufferState::Reading : TBufferState::Idle;
  putBack_ = false;
  if (AfterFill) AfterFill();
  return got > 0;
}

bool TS_BufferStream::FlushBuffer() {
  int64_t pending = 0;
  int64_t took = 0;
  if (state_ == TBufferState::Writing) {
    pending = cursor_ - buffer_.get();
    int64_t before = sourcePosition_;
    sourcePosition_ = -1;
    took = source_->Write(buffer_.get(), pending);
    if (before >= 0) sourcePosition_ = before + took;
  } else {
    // Read-ahead was never written by us: writing it back could only
    // corrupt the file. It is given back instead.
    DropReadAhead();
  }
  lastDropped_ = pending - took;
  cursor_ = buffer_.get();
  bufferEnd_ = buffer_.get() + bufferSize_;
  state_ = TBufferState::Idle;
  if (AfterFlush) AfterFlush();
  return took == pending;
}

int64_t TS_BufferStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Switching from writing to reading: the pending bytes are written first,
  // so the read continues right after them.
  if (state_ == TBufferState::Writing && !FlushBuffer()) throw platform::EWriteError("Stream write error");
  if (state_ != TBufferState::Reading) cursor_ = bufferEnd_ = buffer_.get();  // nothing buffered for reading
  auto* to = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    if (cursor_ == bufferEnd_) {
      if (count - done >= bufferSize_ && !AfterFill) {
        // A whole buffer or more with nothing buffered: the bytes go straight
        // from the source to the caller, one call instead of one per buffer
        // and no copy. (With a fill notification assigned every block still
        // passes the buffer, so the notifications stay as they were.)
        int64_t got = ReadDirect(to + done, count - done);
        done += got;
        if (got == 0) break;
        continue;
      }
      if (!FillBuffer()) break;
    }
    int64_t n = std::min<int64_t>(count - done, bufferEnd_ - cursor_);
    std::memcpy(to + done, cursor_, static_cast<size_t>(n));
    cursor_ += n;
    done += n;
  }
  return done;
}

int64_t TS_BufferStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (state_ != TBufferState::Writing) {
    // Switching from reading to writing: the unread read-ahead is given
    // back so that the bytes land at the logical position.
    DropReadAhead();
    cursor_ = buffer_.get();
    bufferEnd_ = buffer_.get() + bufferSize_;
    state_ = TBufferState::Idle;
  }
  const auto* from = static_cast<const uint8_t*>(buffer);
  int64_t taken = 0;
  while (taken < count) {
    if (cursor_ == buffer_.get() && count - taken >= bufferSize_ && !AfterFlush) {
      // A whole buffer or more with nothing pending goes straight to the
      // source (see Read). A short count is a full disk, as above.
      taken += WriteDirect(from + taken, count - taken);
      break;
    }
    int64_t n = std::min<int64_t>(count - taken, bufferEnd_ - cursor_);
    std::memcpy(cursor_, from + taken, static_cast<size_t>(n));
    cursor_ += n;
    taken += n;
    state_ = TBufferState::Writing;
    if (cursor_ == bufferEnd_ && !FlushBuffer()) {
      // Bytes the file did not take are not counted as taken (as far as
      // they came from this call), so that a full disk always shows as a
      // short count, also when the failing block ends exactly here.
      taken -= std::min(taken, lastDropped_);
      break;
    }
  }
  if (cursor_ != buffer_.get()) state_ = TBufferState::Writing;
  written_ = true;
  return taken;
}

int64_t TS_BufferStream::Seek(int64_t offset, int origin) {
  if (origin != platform::soFromBeginning && origin != platform::soFromCurrent && origin != platform::soFromEnd)
    throw Exception(platform::Format("Invalid seek origin (%d)", origin));
  int64_t current = LogicalPosition();
  int64_t target = offset;
  if (origin == platform::soFromCurrent) {
    if (__builtin_add_overflow(current, offset, &target))
      target = offset < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  } else if (origin == platform::soFromEnd) {
    // Bytes still in the write buffer count as part of the stream, and the
    // offset counts backwards whatever its sign.
    int64_t end = std::max(current, source_->Size());
    uint64_t back = offset < 0 ? 0 - static_cast<uint64_t>(offset) : static_cast<uint64_t>(offset);
    target = end - static_cast<int64_t>(std::min<uint64_t>(back, std::numeric_limits<int64_t>::max()));
  }
  // The position query lands here: the buffered bytes stay valid.
  if (target == current) return target;
  // A target inside the read-ahead only moves the cursor: those bytes are the
  // source's own, so the readers' many small steps back and forth cost no
  // call. (With a fill notification assigned, or a byte put back, the
  // read-ahead is given up as before, so that the notifications and the
  // bytes read stay exactly as they were.)
  if (state_ == TBufferState::Reading && !AfterFill && !putBack_) {
    int64_t bufferStart = sourcePosition_ - (bufferEnd_ - buffer_.get());
    if (target >= bufferStart && target <= sourcePosition_) {
      cursor_ = buffer_.get() + (target - bufferStart);
      return target;
    }
  }
  if (state_ == TBufferState::Writing && !FlushBuffer()) throw Exception("Seek error");
  sourcePosition_ = -1;
  sourcePosition_ = source_->Seek(target, platform::soFromBeginning);
  cursor_ = nullptr;
  state_ = TBufferState::Idle;
  return target;
}

void TS_BufferStream::PutBack(uint8_t byte) {
  if (cursor_ == nullptr || cursor_ == buffer_.get()) throw platform::EStreamError("Putback overflow");
  *--cursor_ = byte;
  putBack_ = true;
}

}  // namespace zip
