#include "zip/decode/decompress_state.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/ui_hooks.h"
#include "zip/decode/crc32.h"
#include "zip/errors.h"
#include "zip/records/record_layouts.h"

namespace zip {

// The buffers are zeroed once, so that nothing a decoder may look at
// before it has written there differs from run to run.
TDecompressState::TDecompressState(TDecompressHost& host)
    : workArea_(new uint8_t[kWorkAreaSize]()),
      inBuf_(new uint8_t[kBlockBufferSize]()),
      outBuf_(new uint8_t[kBlockBufferSize]()),
      WorkArea(workArea_.get()),
      InBuf(inBuf_.get()),
      OutBuf(outBuf_.get()),
      InPtr(InBuf),
      OutPtr(OutBuf),
      host_(host) {}

TDecompressState::~TDecompressState() { EndEntry(); }

void TDecompressState::BeginEntry(platform::TStream& out) {
  EndEntry();
  const TZipHeaderInfo& entry = host_.WorkEntry();
  CompressedLeft = entry.CompressedSize();
  TargetSize = entry.UncompressedSize();
  bool large = entry.CompressionMethod == layout::cmStored || entry.CompressionMethod == layout::cmDeflated;
  // Decrypting ahead overlaps all but the first and the last block of an
  // entry with its decoding: small blocks keep those two short.
  InBlockSize = large && !entry.Encrypted() ? kLargeBlockSize : kBlockSize;
  decryptingAhead_ = entry.Encrypted() && host_.MayDecryptAhead();
  ResetForEntry();
  OutStream = &out;
}

// A decryption error of a block nobody will use is of no interest.
void TDecompressState::EndEntry() noexcept {
  if (aheadPending_ && !aheadFailure_) {
    try {
      decryptAhead_->Wait();
    } catch (...) {
    }
  }
  aheadPending_ = false;
  aheadFailure_ = nullptr;
}

void TDecompressState::ResetForEntry() {
  InPtr = InBuf;
  InCount = 0;
  BitBuf = 0;
  BitCount = 0;
  Damage = nullptr;
  EndOfData = 0;
  OutPtr = OutBuf;
  OutCount = 0;
  BytesWritten = 0;
  Crc = 0xFFFFFFFF;
}

void TDecompressState::PumpMessages() { platform::PumpMessages(); }

TRawInflater* TDecompressState::GivenInflater() {
  if (Inflater == nullptr) return nullptr;
  if (givenInflaterMaker_ != Inflater) {
    givenInflater_ = Inflater();
    givenInflaterMaker_ = Inflater;
  }
  return givenInflater_.get();
}

/*
 * Reading the entry's data.  Reads always ask for the smaller of
 * InBlockSize and what is left of the entry, so the blocks line up the same
 * way for every entry of a method, and a read shorter than that is never
 * taken for the end of the entry: in an archive of one file it means the
 * file is shorter than its directory says; in an archive of several parts
 * the entry runs on at the start of the next part (a part that delivers
 * nothing simply leads to the one after it).
 */
void TDecompressState::ReadEntryBlock(uint8_t* dest, int32_t n) {
  TZipHeaderInfo& entry = host_.WorkEntry();
  entry.SetCompressedSize(entry.CompressedSize() - n);
  int64_t got = host_.ArchiveStream().Read(dest, n);
  if (got >= n) return;
  if (!host_.ArchiveSpansParts()) throw EFatalUnzipError(texts::kPrematureEnd);
  while (got < n) {
    platform::TStream* part = host_.NextPart();
    if (part == nullptr) throw EUserCanceled(texts::kUserAborted);
    got += part->Read(dest + got, n - got);
  }
}

/*
 * Refill is called by ReadByte only, when InBuf is used up.  The user
 * interface gets its turn before every read.  The bytes of an encrypted
 * entry are decrypted here, block by block, before any method sees them;
 * the cipher's state runs on from block to block, so blocks are decrypted in
 * the order they are read and exactly once.
 */
void TDecompressState::Refill() {
  if (host_.DoProcessMessages()) PumpMessages();
  if (aheadPending_) {
    TakeBlockDecryptedAhead();
  } else {
    int32_t n = NextBlockLength();
    ReadEntryBlock(InBuf, n);
    InCount = n;
    if (n > 0 && host_.WorkEntry().Encrypted()) host_.DecryptCompressedBlock(InBuf, n);
  }
  InPtr = InBuf;
  if (decryptingAhead_) StartNextBlock();
}

int32_t TDecompressState::NextBlockLength() {
  return static_cast<int32_t>(std::clamp<int64_t>(host_.WorkEntry().CompressedSize(), 0, InBlockSize));
}

/*
 * Decrypting ahead reads each block one Refill early, and the decoder may
 * end the entry without it (a stream ends before the entry's last byte).
 * A read that fails is kept and raised when its block is asked for, so a
 * damaged archive fails at the same point as without the read ahead.
 */
void TDecompressState::StartNextBlock() {
  int32_t n = NextBlockLength();
  if (n == 0) return;
  if (!decryptAhead_) {
    aheadBuf_.reset(new uint8_t[kBlockBufferSize]());
    aheadBlock_ = aheadBuf_.get();
    decryptAhead_ = std::make_unique<TDecryptAhead>(host_);
  }
  aheadPending_ = true;
  try {
    ReadEntryBlock(aheadBlock_, n);
  } catch (...) {
    aheadFailure_ = std::current_exception();
    return;
  }
  aheadCount_ = n;
  decryptAhead_->Start(aheadBlock_, n);
}

void TDecompressState::TakeBlockDecryptedAhead() {
  aheadPending_ = false;
  if (aheadFailure_) std::rethrow_exception(std::exchange(aheadFailure_, nullptr));
  decryptAhead_->Wait();
  std::swap(InBuf, aheadBlock_);
  InCount = aheadCount_;
}

/*
 * The bit buffer is filled least significant bit first, a byte at a time,
 * while it holds fewer than 25 bits, so at least 25 bits are available after
 * a fill unless the data ended.  At the end ReadByte delivers nothing; the
 * missing high bits then read as 0 and EndOfData tells the caller.
 */
void TDecompressState::FillBits() {
  EndOfData = -1;
  uint8_t b = 0;
  while (BitCount < 25 && ReadByte(b) == 8) {
    BitBuf |= static_cast<uint32_t>(b) << BitCount;
    BitCount = static_cast<uint16_t>(BitCount + 8);
    EndOfData = 0;
  }
}

void TDecompressState::CopyWindowOut(int32_t n) {
  const uint8_t* from = WorkArea;
  while (n > 0) {
    int32_t k = std::min<int32_t>(n, kBlockSize - OutCount);
    std::memcpy(OutPtr, from, static_cast<size_t>(k));
    from += k;
    OutPtr += k;
    OutCount += k;
    if (OutCount == kBlockSize) FlushOutput();
    n -= k;
  }
}

/*
 * The flush is where an entry's output is checked and accounted for.
 *
 * - Stored data never pass Refill, so an encrypted stored entry is decrypted
 *   here, just before it is written.
 * - The size guard stops a damaged entry that decodes to more than its
 *   directory says before the extra bytes reach the disk.  The output
 *   stream starts at 0 and nothing but this routine writes to it, so its
 *   position is BytesWritten.
 * - A short write is a full disk (or a file-size limit) and ends the run.
 * - The CRC register is kept bare (see crc32.h), so it can start at all
 *   ones.
 */
void TDecompressState::FlushOutput() {
  if (OutCount == 0) return;
  int32_t n = OutCount;
  TZipHeaderInfo& entry = host_.WorkEntry();
  if (entry.Encrypted() && entry.CompressionMethod == layout::cmStored) host_.DecryptStoredBlock(OutBuf, n);
  if (static_cast<int64_t>(BytesWritten + n) > entry.UncompressedSize())
    throw EBiggerThanUncompressed(texts::kBiggerThanUncompressed);
  if (OutStream->Write(OutBuf, n) < n) throw ECantWriteUCF(texts::kCantWriteUCF);
  Crc = UpdateCrcRegister(Crc, OutBuf, static_cast<size_t>(n));
  BytesWritten += n;
  host_.BlockWritten(BytesWritten, n);
  OutCount = 0;
  OutPtr = OutBuf;
}

}  // namespace zip
