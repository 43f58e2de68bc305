#include "zip/decode/inflate.h"

#include <zlib.h>

#include "zip/errors.h"

namespace zip {

namespace {

// Every result of zlib passes through here: a negative value (corrupt
// data, a memory or version problem) ends the extraction; zlib's own
// message is not shown. Others are returned.
int FailOnZlibError(int result) {
  if (result < 0) throw EZCompressionError(texts::kZlibError);
  return result;
}

// One raw inflater, released exactly once: by End on the normal path, by
// the destructor when an exception leaves the routine.
class TInflater {
 public:
  TInflater() : stream{} {}
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  ~TInflater() {
    // The result is not tested here: an exception is already on its way and
    // zlib's memory is returned whatever inflateEnd reports.
    if (live_) ::inflateEnd(&stream);
  }

  // Window bits -15: raw Deflate (no zlib or gzip wrapper), 32 KB window.
  // The macro passes the version and record size of the zlib we build with.
  void Init() {
    FailOnZlibError(inflateInit2(&stream, -15));
    live_ = true;
  }
  // Without input, "no progress possible" means the stream wants bytes
  // that are not there.
  int Inflate(bool withInput) {
    int result = ::inflate(&stream, Z_NO_FLUSH);
    if (result == Z_BUF_ERROR && !withInput) throw EStreamTruncated(texts::kStreamTruncated);
    return FailOnZlibError(result);
  }
  void End() {
    live_ = false;
    FailOnZlibError(::inflateEnd(&stream));
  }

  z_stream stream;

 private:
  bool live_ = false;
};

// Loads the next block of compressed bytes and offers all of it to zlib.
// One byte goes through ReadByte, which runs Refill because InCount is 0,
// and is then given back with the rest of the block. Returns whether a
// block was offered: false when the entry's bytes are used up.
bool OfferedNextBlock(TDecompressState& state, z_stream& stream) {
  state.InCount = 0;
  bool delivered = state.ReadByte(state.ByteSlot) == 8;
  stream.next_in = state.InBuf;
  stream.avail_in = delivered ? static_cast<uInt>(state.InCount) + 1 : 0;
  return delivered;
}

}  // namespace

/*
 * Deflate (method 8) is decoded by zlib; this routine only moves blocks.
 * Compressed bytes come in blocks of at most InBlockSize through Refill
 * (decrypted there when the entry is encrypted), and zlib writes straight
 * into OutBuf, which is flushed whenever it is full and once more at the end
 * of the stream, so the CRC and the size guard see every byte.
 *
 * Subtleties:
 *
 * - A well-formed stream ends (Z_STREAM_END) on the bytes the entry owns.
 *   Bytes after its end, in InBuf or still in the archive, are ignored and
 *   not read.  A flush at the end that finds no new output writes nothing,
 *   so output that is an exact multiple of the block size comes out whole.
 *
 * - Once the entry's bytes are used up zlib is called with no input at
 *   all.  It may still finish from the bits it holds (a stream whose last
 *   output filled OutBuf exactly reports its end only on the next call), or
 *   write out the rest of a copy; each such call makes output, and the size
 *   guard bounds that.  When it can make no progress (Z_BUF_ERROR) the
 *   stream wants bytes the entry does not have: the entry is damaged and
 *   fails at once.  No byte that is not the entry's is ever offered.
 *
 * - While input is left, every call of inflate offers at least one input
 *   byte and at least one byte of output space, so Z_BUF_ERROR cannot arise
 *   there; Z_NEED_DICT does not exist for raw streams.
 */
void InflateEntry(TDecompressState& state) {
  TInflater zlib;
  z_stream& stream = zlib.stream;
  stream.next_out = state.OutBuf;
  stream.avail_out = static_cast<uInt>(kLargeBlockSize);
  bool inputLeft = OfferedNextBlock(state, stream);
  zlib.Init();

  int result = Z_OK;
  do {
    if (stream.avail_in == 0 && inputLeft) inputLeft = OfferedNextBlock(state, stream);
    result = zlib.Inflate(stream.avail_in > 0);
    if (stream.avail_out == 0 || result == Z_STREAM_END) {
      state.OutCount = kLargeBlockSize - static_cast<int32_t>(stream.avail_out);
      state.FlushOutput();
      stream.next_out = state.OutBuf;
      stream.avail_out = static_cast<uInt>(kLargeBlockSize);
    }
  } while (result != Z_STREAM_END);

  zlib.End();
}

}  // namespace zip
