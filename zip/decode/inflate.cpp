#include "zip/decode/inflate.h"

#include "zip/decode/zlib_inflater.h"

namespace zip {

namespace {

// Loads the next block of compressed bytes and offers all of it to the
// decoder. One byte goes through ReadByte, which runs Refill because
// InCount is 0, and is then given back with the rest of the block; the
// byte reader counts the rest as delivered too, so once the entry's last
// block has been offered no further refill is tried, whichever decoder
// asks (ISA-L takes in all its input even when its output space is full).
// Returns whether a block was offered: false when the entry's bytes are
// used up.
bool OfferedNextBlock(TDecompressState& state, TRawInflater& decoder) {
  state.InCount = 0;
  if (state.ReadByte(state.ByteSlot) != 8) {
    decoder.Offer(state.InBuf, 0);
    return false;
  }
  decoder.Offer(state.InBuf, static_cast<uint32_t>(state.InCount) + 1);
  state.CompressedLeft -= state.InCount;
  return true;
}

/*
 * Deflate (method 8) is decoded by a raw inflater; this routine only moves
 * blocks, the same way whichever decoder it drives.  Compressed bytes come
 * in blocks of at most InBlockSize through Refill (decrypted there when the
 * entry is encrypted), and the decoder writes straight into OutBuf, which
 * is flushed whenever it is full and once more at the end of the stream, so
 * the CRC and the size guard see every byte, and the blocks written are
 * the same for every decoder.
 *
 * Subtleties:
 *
 * - A well-formed stream ends on the bytes the entry owns.  Bytes after its
 *   end, in InBuf or still in the archive, are ignored and not read.  A
 *   flush at the end that finds no new output writes nothing, so output
 *   that is an exact multiple of the block size comes out whole.
 *
 * - Once the entry's bytes are used up the decoder is called with no input
 *   at all.  It may still finish from the bits it holds (zlib reports the
 *   end of a stream whose last output filled OutBuf exactly only on the
 *   next call), or write out the rest of a copy; each such call makes
 *   output, and the size guard bounds that.  When it can make no progress
 *   the stream wants bytes the entry does not have: the entry is damaged
 *   and fails at once (EStreamTruncated).  No byte that is not the entry's
 *   is ever offered.
 */
void InflateWith(TRawInflater& decoder, TDecompressState& state) {
  decoder.OutputTo(state.OutBuf, static_cast<uint32_t>(kLargeBlockSize));
  bool inputLeft = OfferedNextBlock(state, decoder);
  decoder.Start();

  bool ended = false;
  do {
    if (decoder.InputLeft() == 0 && inputLeft) inputLeft = OfferedNextBlock(state, decoder);
    ended = decoder.Decode();
    if (decoder.OutputLeft() == 0 || ended) {
      state.OutCount = kLargeBlockSize - static_cast<int32_t>(decoder.OutputLeft());
      state.FlushOutput();
      decoder.OutputTo(state.OutBuf, static_cast<uint32_t>(kLargeBlockSize));
    }
  } while (!ended);

  decoder.Finish();
}

}  // namespace

// zlib's record is the entry's own; another decoder is the run's.
void InflateEntry(TDecompressState& state) {
  if (TRawInflater* given = state.GivenInflater()) {
    InflateWith(*given, state);
    return;
  }
  TZlibInflater zlib;
  InflateWith(zlib, state);
}

}  // namespace zip
