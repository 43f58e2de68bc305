#include "zip/streams/lfn_file_stream.h"

namespace zip {

TLFNFileStream::TLFNFileStream(const std::string& name, int32_t bufferSize, bool flushOnClose, uint16_t mode)
    : TLFNFileStream(std::make_unique<platform::TFileStream>(name, mode), bufferSize,
                     flushOnClose && platform::ModeGrantsWrite(mode)) {}

TLFNFileStream::TLFNFileStream(std::unique_ptr<platform::TFileStream> file, int32_t bufferSize, bool flushOnDestroy)
    : TS_BufferStream(file.get(), bufferSize), file_(std::move(file)) {
  FlushOnDestroy = flushOnDestroy;
}

// The pending bytes must reach the file before it closes, which happens
// when file_ goes, right after this body.
TLFNFileStream::~TLFNFileStream() { FinishWriting(); }

int TLFNFileStream::Handle() const { return file_->Handle(); }

void TLFNFileStream::SetSize(int64_t size) { file_->SetSize(size); }

}  // namespace zip
