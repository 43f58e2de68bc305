// Deflate through zlib's raw inflater: the engine's decoder unless a run
// asks for another, called the way the updater has always called it.
#pragma once

#include <zlib.h>

#include "zip/decode/inflater.h"

namespace zip {

/*
 * One z_stream record, zeroed when the decoder is made and released
 * exactly once: by Finish on the normal path, by the destructor when an
 * exception leaves the entry.  Window bits -15: raw Deflate (no zlib or
 * gzip wrapper) with a 32 KB window; inflateInit2, the macro, passes the
 * version and record size of the zlib we build with.  inflate is always
 * called with Z_NO_FLUSH.  Every result passes one test: a negative value
 * (corrupt data, a memory or version problem) raises EZCompressionError
 * "error"; zlib's own message is not shown.
 */
class TZlibInflater final : public TRawInflater {
 public:
  TZlibInflater() : stream_{} {}
  TZlibInflater(const TZlibInflater&) = delete;
  TZlibInflater& operator=(const TZlibInflater&) = delete;
  ~TZlibInflater() override;

  void OutputTo(uint8_t* space, uint32_t length) override {
    stream_.next_out = space;
    stream_.avail_out = length;
  }
  uint32_t OutputLeft() const override { return stream_.avail_out; }
  void Offer(const uint8_t* input, uint32_t length) override {
    stream_.next_in = const_cast<Bytef*>(input);  // zlib does not write through it
    stream_.avail_in = length;
  }
  uint32_t InputLeft() const override { return stream_.avail_in; }

  void Start() override;
  bool Decode() override;
  void Finish() override;

 private:
  z_stream stream_;
  bool live_ = false;
};

}  // namespace zip
