// The seam between InflateEntry and the raw Deflate decoder it drives:
// zlib's (zlib_inflater.h), the engine's own, or one a run is given
// (isal_inflater.h, for zip-extract).
#pragma once

#include <cstdint>
#include <memory>

namespace zip {

/*
 * One raw Deflate stream at a time.  InflateEntry points the decoder at its
 * output space and at each block of input, then starts it, and calls Decode
 * until the stream ends; Finish releases what the stream held.  A decoder
 * never reads or writes past what it was given.
 *
 * Decode raises EZCompressionError "error" where the decoder finds the data
 * damaged, and, when called without input (the entry's bytes are used up),
 * EStreamTruncated once it can make no progress: the stream wants bytes the
 * entry does not have.
 */
class TRawInflater {
 public:
  virtual ~TRawInflater() = default;

  virtual void OutputTo(uint8_t* space, uint32_t length) = 0;
  virtual uint32_t OutputLeft() const = 0;
  virtual void Offer(const uint8_t* input, uint32_t length) = 0;
  virtual uint32_t InputLeft() const = 0;

  // Makes the decoder ready for a new stream; output space and input
  // already given stay.
  virtual void Start() = 0;
  // Decodes as far as input and output space allow; true once the stream
  // has ended and all its output is in the output space.
  virtual bool Decode() = 0;
  // After the end of the stream.
  virtual void Finish() = 0;
};

// Makes the decoder a run inflates with in place of zlib. A run makes it
// for its first deflated entry and starts it afresh for every entry after;
// zlib's decoder, where no maker is given, is made for each entry.
using TInflaterMaker = std::unique_ptr<TRawInflater> (*)();

}  // namespace zip
