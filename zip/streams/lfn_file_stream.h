// The buffered file stream through which the engine reads archives and
// writes extracted files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/stream.h"
#include "zip/streams/buffer_stream.h"

namespace zip {

constexpr int32_t kStreamBufferSize = 8192;

class TLFNFileStream : public TS_BufferStream {
 public:
  // Opens or creates name (internal form) with a platform open mode; the
  // platform's EFOpenError / EFCreateError propagate. flushOnClose has the
  // file written to disk on destruction, and counts only when the mode
  // lets the stream write.
  TLFNFileStream(const std::string& name, int32_t bufferSize, bool flushOnClose, uint16_t mode);
  ~TLFNFileStream() override;

  int Handle() const;
  // Sets the file's size directly, without touching the buffer.
  void SetSize(int64_t size) override;

 private:
  // The file is opened before the buffer is set up over it.
  TLFNFileStream(std::unique_ptr<platform::TFileStream> file, int32_t bufferSize, bool flushOnDestroy);

  std::unique_ptr<platform::TFileStream> file_;
};

}  // namespace zip
