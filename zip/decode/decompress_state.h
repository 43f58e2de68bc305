// The state every compression method shares while the entries of one
// extraction run are decoded: three buffers allocated once per run, the
// byte reader over the archive, the bit readers of the older methods and
// the output buffer with its flush (size guard, write, CRC-32, progress).
//
// Before a method routine is called the driver puts the archive stream at
// the entry's first compressed byte, sets WorkEntry's CompressedSize to the
// number of compressed bytes, opens the output stream at position 0 and
// calls BeginEntry.
// A routine returns with every byte it produced passed through FlushOutput,
// so Crc covers the whole output.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include "platform/stream.h"
#include "zip/decode/decompress_host.h"
#include "zip/decode/decrypt_ahead.h"
#include "zip/decode/inflater.h"

namespace zip {

constexpr int32_t kWorkAreaSize = 32780;   // windows and tables of the older methods
// Blocks of compressed input, and of output to flush. The older methods work
// in blocks of 32,768 bytes; stored and deflated entries move blocks eight
// times as large, which halves the system calls and lets Deflate's
// back-references mostly reach into the block at hand rather than into
// zlib's separate window (and spares copying every block's end there).
constexpr int32_t kBlockSize = 32768;
constexpr int32_t kLargeBlockSize = 8 * kBlockSize;
constexpr int32_t kBlockBufferSize = kLargeBlockSize + 1;  // InBuf and OutBuf

class TDecompressState {
  // Declared first: they own the buffers that the public pointers below
  // name, so they are created before those pointers are taken.
  std::unique_ptr<uint8_t[]> workArea_;
  std::unique_ptr<uint8_t[]> inBuf_;
  std::unique_ptr<uint8_t[]> outBuf_;
  std::unique_ptr<uint8_t[]> aheadBuf_;

 public:
  explicit TDecompressState(TDecompressHost& host);
  ~TDecompressState();
  TDecompressState(const TDecompressState&) = delete;
  TDecompressState& operator=(const TDecompressState&) = delete;

  TDecompressHost& Host() const { return host_; }

  // Prepares the state for WorkEntry, written to out: CompressedLeft and
  // TargetSize from the entry's sizes, the block size to read, whether to
  // decrypt ahead, then the
  // per-entry guarantees of ResetForEntry.
  void BeginEntry(platform::TStream& out);
  // Lets a block still being decrypted ahead finish, and drops it. Called
  // when an entry's decoding ends, however it ends, before the cipher is
  // used again.
  void EndEntry() noexcept;

  // 8 and the next compressed byte in b, or 0 with b unchanged when the
  // entry's compressed bytes are used up (CompressedLeft keeps falling).
  int ReadByte(uint8_t& b) {
    if (CompressedLeft <= 0) {
      --CompressedLeft;
      return 0;
    }
    --CompressedLeft;
    if (InCount == 0) {
      Refill();
      if (InCount == 0) return 0;
    }
    b = *InPtr++;
    --InCount;
    return 8;
  }
  // Makes the next block of at most InBlockSize compressed bytes the one at
  // InBuf, decrypted for an encrypted entry; where the host allows it, the
  // block after it is then read and decrypted on a second thread.
  void Refill();
  // Reads exactly n bytes of the entry into dest, consuming n of WorkEntry's
  // CompressedSize: a short read is a premature end of a single-file archive
  // and runs on into the next part of a multi-part one.
  void ReadEntryBlock(uint8_t* dest, int32_t n);
  // Lets the user interface run (the platform's message pump).
  void PumpMessages();

  void FillBits();
  // n from 1 to 16. Inline, with NeedBits: the older decoders call them
  // for every code.
  uint16_t ReadBits(int n) {
    if (n > BitCount) FillBits();
    auto result = static_cast<uint16_t>(BitBuf & ((1u << n) - 1));
    BitBuf >>= n;
    BitCount = static_cast<uint16_t>(BitCount - n);
    return result;
  }
  uint8_t ReadBitsByte(int n) { return static_cast<uint8_t>(ReadBits(n)); }  // n from 1 to 8
  // The result of ReadByte is deliberately not looked at: past the end of
  // the data ByteSlot keeps the last byte read and that byte is used again,
  // which is what the older decoders were written against; they detect the
  // end by their output count.
  void NeedBits(int n, uint32_t& buf, uint16_t& count) {
    while (count < n) {
      ReadByte(ByteSlot);
      buf |= static_cast<uint32_t>(ByteSlot) << count;
      count = static_cast<uint16_t>(count + 8);
    }
  }
  static void DumpBits(int n, uint32_t& buf, uint16_t& count) {
    buf >>= n;
    count = static_cast<uint16_t>(count - n);
  }

  void PutByte(uint8_t b) {
    *OutPtr++ = b;
    if (++OutCount == kBlockSize) FlushOutput();  // only the older methods put single bytes
  }
  // Appends the first n (at most 32,768) bytes of WorkArea to the output,
  // flushing each full block of kBlockSize.
  void CopyWindowOut(int32_t n);
  // Writes OutBuf to OutStream: size guard, write, CRC-32, progress.
  void FlushOutput();

  // The buffers, owned by the state for the whole run.
  uint8_t* const WorkArea;
  uint8_t* InBuf;  // the compressed block at hand; two buffers take turns when decrypting ahead
  uint8_t* const OutBuf;

  // Compressed blocks read at a time: kLargeBlockSize for stored and
  // deflated entries that are not encrypted, else kBlockSize. Stored and
  // deflated entries write blocks of kLargeBlockSize, the older methods of
  // kBlockSize.
  int32_t InBlockSize = kBlockSize;
  uint8_t* InPtr;
  int32_t InCount = 0;
  int64_t CompressedLeft = 0;
  int64_t TargetSize = 0;
  uint32_t BitBuf = 0;
  uint16_t BitCount = 0;  // wraps modulo 65,536 when more bits are dumped than held
  int32_t EndOfData = 0;  // -1 when the last FillBits added no byte
  uint8_t* OutPtr;
  int32_t OutCount = 0;
  uint64_t BytesWritten = 0;
  platform::TStream* OutStream = nullptr;
  // The CRC-32 register without its final complement: all ones at the start
  // of an entry, complemented by the driver for the verdict.
  uint32_t Crc = 0xFFFFFFFF;
  // Where ReadByte puts bytes whose value a caller may not look at (NeedBits,
  // the refill trigger of Deflate): keeps its last value at the end of data.
  uint8_t ByteSlot = 0;
  // Why a routine that returned as usual ended the entry's data early (a
  // bad Implode tree, a code no tree gives): the driver's verdict names it.
  // Null while nothing was found wrong; set back for every entry.
  const char* Damage = nullptr;

  // Makes the decoder that inflates deflated entries in place of zlib;
  // nullptr (zlib) unless the run's owner gives one.
  TInflaterMaker Inflater = nullptr;
  // The decoder Inflater makes, made once and kept for the entries after;
  // nullptr without a maker.
  TRawInflater* GivenInflater();

 private:
  // The per-entry guarantees: counters and bit buffer 0, pointers at the
  // buffer starts, CRC register all ones.
  void ResetForEntry();
  int32_t NextBlockLength();
  void StartNextBlock();
  void TakeBlockDecryptedAhead();

  // The block after InBuf's, read and being decrypted, while pending. Its
  // buffer and the thread are made for the first entry that needs them.
  uint8_t* aheadBlock_ = nullptr;
  int32_t aheadCount_ = 0;
  bool decryptingAhead_ = false;  // for this entry: encrypted, and the host allows it
  bool aheadPending_ = false;
  std::exception_ptr aheadFailure_;  // its read failed: reported when it is asked for
  std::unique_ptr<TDecryptAhead> decryptAhead_;

  std::unique_ptr<TRawInflater> givenInflater_;
  TInflaterMaker givenInflaterMaker_ = nullptr;  // what made it

  TDecompressHost& host_;
};

}  // namespace zip
