// What the decoders need from the component that runs an extraction. The
// extractor implements it; tests implement it with a few lines over plain
// files, so every decoder can be exercised without a whole archive reader.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"
#include "zip/records/zip_header_info.h"

namespace zip {

// Message number of the decoders' one message, an allocation failure.
constexpr int32_t kMsgInflateOutOfMemory = 193;

class TDecompressHost {
 public:
  virtual ~TDecompressHost() = default;

  // The working copy of the entry being decoded. Its CompressedSize counts
  // the compressed bytes not yet read from the archive and is consumed as
  // the decoders read; Flags, CompressionMethod and UncompressedSize are
  // read.
  virtual TZipHeaderInfo& WorkEntry() = 0;

  // The archive stream the entry's data are read from; it changes when the
  // data run on into the next part.
  virtual platform::TStream& ArchiveStream() = 0;
  // True when the archive is made of several parts.
  virtual bool ArchiveSpansParts() const = 0;
  // Closes the current part and opens the next one (which ArchiveStream then
  // returns). Returns nullptr when no further part is supplied; a host may
  // also raise its own cancellation.
  virtual platform::TStream* NextPart() = 0;

  // Whether the user interface may run before each archive read.
  virtual bool DoProcessMessages() const = 0;

  // Decrypts, in place, a block of compressed bytes of an encrypted entry
  // right after it was read (every method except stored).
  virtual void DecryptCompressedBlock(uint8_t* block, int32_t length) = 0;
  // Whether DecryptCompressedBlock may run on a second thread for the block
  // after the one being decoded (blocks still come to it one at a time, in
  // order).
  virtual bool MayDecryptAhead() const = 0;
  // Decrypts, in place, a block of an encrypted stored entry just before it
  // is written; does nothing when no password is set.
  virtual void DecryptStoredBlock(uint8_t* block, int32_t length) = 0;

  // The component's message routine (an OK box for flags 0).
  virtual int32_t ShowEngineMessage(int32_t messageId, const std::string& text, const std::string& caption,
                                    uint32_t flags) = 0;

  // A block of blockSize bytes of the current entry was written and added
  // to the CRC; entryBytesWritten is the entry's total so far.
  virtual void BlockWritten(uint64_t entryBytesWritten, uint32_t blockSize) = 0;
};

}  // namespace zip
