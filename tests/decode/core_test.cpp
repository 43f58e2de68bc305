// The decompression core's readers and writers, on hand-made data.
#include <gtest/gtest.h>

#include "tests/decode/decode_host.h"
#include "tests/support/sample_data.h"
#include "tests/support/expect_throw.h"
#include "zip/errors.h"

namespace decode_test {
namespace {

using testing_support::SampleNoise;

TEST(ReadByte, DeliversTheEntryThenNothingWithTheByteUnchanged) {
  DecodeRun run({"AB" + std::string(100, 'z')}, 8, 0, 2);
  uint8_t b = 0;
  EXPECT_EQ(run.state.ReadByte(b), 8);
  EXPECT_EQ(b, 'A');
  EXPECT_EQ(run.state.ReadByte(b), 8);
  EXPECT_EQ(b, 'B');
  for (int64_t left : {-1, -2, -3}) {
    EXPECT_EQ(run.state.ReadByte(b), 0);
    EXPECT_EQ(b, 'B');
    EXPECT_EQ(run.state.CompressedLeft, left);
  }
  // Only the entry's two bytes were asked of the archive.
  EXPECT_EQ(run.host.WorkEntry().CompressedSize(), 0);
  EXPECT_EQ(run.host.Part(0).Position(), 2);
}

// Stored and deflated entries are read in large blocks, the older methods
// in blocks of 32,768 bytes.
TEST(ReadByte, RefillsInBlocksOfTheMethodAndPumpsBeforeEach) {
  for (auto [method, block] : {std::pair<uint16_t, int32_t>{8, zip::kLargeBlockSize}, {1, zip::kBlockSize}}) {
    SCOPED_TRACE(method);
    std::string data = SampleNoise(2 * block + 4464);
    DecodeRun run({data}, method, 0);
    std::string got;
    uint8_t b = 0;
    while (run.state.ReadByte(b) == 8) got.push_back(static_cast<char>(b));
    EXPECT_EQ(got, data);
    EXPECT_EQ(run.host.Part(0).Reads(), 3);  // block + block + 4464
    EXPECT_EQ(run.pumps, 3);
    EXPECT_LE(run.state.InCount, block);
  }
}

TEST(ReadByte, NoPumpWhenMessagesAreNotProcessed) {
  DecodeRun run({SampleNoise(40000)}, 8, 0);
  run.host.processMessages = false;
  uint8_t b = 0;
  while (run.state.ReadByte(b) == 8) {
  }
  EXPECT_EQ(run.pumps, 0);
}

TEST(ReadByte, EncryptedBlocksAreDecryptedOncePerRefill) {
  std::string plain = SampleNoise(40000);
  std::string cipher = XorWith(plain, 0x5A);
  DecodeRun run({cipher}, 1, 0);  // read in blocks of 32,768
  run.host.entry.Flags = 1;
  run.host.key = 0x5A;
  std::string got;
  uint8_t b = 0;
  while (run.state.ReadByte(b) == 8) got.push_back(static_cast<char>(b));
  EXPECT_EQ(got, plain);
  EXPECT_EQ(run.host.compressedDecrypts, (std::vector<int32_t>{32768, 40000 - 32768}));
}

// Decrypting on a second thread, one block ahead, changes nothing the
// decoder sees: the same bytes, the same decryption calls in order, and an
// archive that ends early fails when the missing block is asked for, not
// when it is read ahead.
TEST(ReadByte, DecryptingAheadDeliversTheSameBytesAndFailsAtTheSamePoint) {
  const int32_t block = zip::kBlockSize;
  std::string plain = SampleNoise(3 * block + 100);
  std::string cipher = XorWith(plain, 0x5A);
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "decrypting ahead" : "decrypting in turn");
    for (bool whole : {true, false}) {
      SCOPED_TRACE(whole ? "whole archive" : "archive ends in the third block");
      DecodeRun run({whole ? cipher : cipher.substr(0, 2 * block + 50)}, 8, 0, static_cast<int64_t>(cipher.size()));
      run.host.entry.Flags = 1;
      run.host.key = 0x5A;
      run.host.decryptAhead = ahead;
      run.state.BeginEntry(run.out);  // again, for the encrypted entry
      std::string got;
      auto readAll = [&] {
        uint8_t b = 0;
        while (run.state.ReadByte(b) == 8) got.push_back(static_cast<char>(b));
      };
      if (whole) {
        readAll();
        EXPECT_EQ(got, plain);
        EXPECT_EQ(run.host.compressedDecrypts, (std::vector<int32_t>{block, block, block, 100}));
      } else {
        EXPECT_THROW_TEXT(readAll(), zip::EFatalUnzipError, "Premature end of file reached");
        EXPECT_EQ(got, plain.substr(0, 2 * block));
      }
      run.state.EndEntry();
    }
  }
}

// Bits come least significant first; at the end the missing high bits read
// as 0 and EndOfData says so.
TEST(Bits, ReadBitsLeastSignificantFirstAndAtTheEnd) {
  DecodeRun run({std::string("\xA5\x3C\x0F", 3)}, 1, 0);
  zip::TDecompressState& s = run.state;
  EXPECT_EQ(s.ReadBits(4), 0x5);
  EXPECT_EQ(s.EndOfData, 0);
  EXPECT_EQ(s.ReadBitsByte(8), 0xCA);
  EXPECT_EQ(s.ReadBits(12), 0x0F3);
  EXPECT_EQ(s.BitCount, 0);
  EXPECT_EQ(s.ReadBits(5), 0);
  EXPECT_EQ(s.EndOfData, -1);
  EXPECT_EQ(s.BitCount, static_cast<uint16_t>(65536 - 5));  // the count wraps
}

TEST(Bits, NeedBitsReusesTheLastByteAfterTheEnd) {
  DecodeRun run({std::string("\x81", 1)}, 6, 0);
  uint32_t buf = 0;
  uint16_t count = 0;
  run.state.NeedBits(16, buf, count);
  EXPECT_EQ(count, 16);
  EXPECT_EQ(buf, 0x8181u);  // the slot kept 0x81 when ReadByte had nothing more
  zip::TDecompressState::DumpBits(3, buf, count);
  EXPECT_EQ(buf, 0x8181u >> 3);
  EXPECT_EQ(count, 13);
}

TEST(Output, PutByteFlushesAtEvery32768Bytes) {
  std::string data = SampleNoise(70000);
  DecodeRun run({}, 1, 70000);
  for (char c : data) run.state.PutByte(static_cast<uint8_t>(c));
  EXPECT_EQ(run.host.blocks, (std::vector<uint32_t>{32768, 32768}));
  run.state.FlushOutput();
  EXPECT_EQ(run.host.blocks.back(), 70000u - 65536u);
  EXPECT_EQ(run.host.totals.back(), 70000u);
  EXPECT_EQ(run.Output(), data);
  EXPECT_EQ(run.Crc(), Crc32(data));
}

TEST(Output, CopyWindowOutSplitsAtTheBlockBoundary) {
  DecodeRun run({}, 6, 100 + 32768);
  std::string window = SampleNoise(32768, 7);
  std::memcpy(run.state.WorkArea, window.data(), window.size());
  for (int i = 0; i < 100; ++i) run.state.PutByte('x');
  run.state.CopyWindowOut(32768);
  run.state.FlushOutput();
  EXPECT_EQ(run.host.blocks, (std::vector<uint32_t>{32768, 100}));
  EXPECT_EQ(run.Output(), std::string(100, 'x') + window);
}

TEST(Output, FlushOfNothingWritesNothing) {
  DecodeRun run({}, 0, 0);
  run.state.FlushOutput();
  EXPECT_TRUE(run.host.blocks.empty());
  EXPECT_EQ(run.Crc(), 0u);
}

TEST(Output, TheFlushThatWouldPassTheUncompressedSizeFails) {
  DecodeRun run({}, 1, 32768 + 10);
  for (int i = 0; i < 32768; ++i) run.state.PutByte('a');
  for (int i = 0; i < 11; ++i) run.state.PutByte('b');
  EXPECT_THROW_TEXT(run.state.FlushOutput(), zip::EBiggerThanUncompressed, "File is larger than uncompressed size!");
  EXPECT_EQ(run.Output(), std::string(32768, 'a'));  // earlier flushes stay written
}

TEST(Output, AShortWriteIsAFullDisk) {
  DecodeRun run({}, 1, 40000);
  run.out.SetWriteLimit(1000);
  for (int i = 0; i < 2000; ++i) run.state.PutByte('a');
  EXPECT_THROW_TEXT(run.state.FlushOutput(), zip::ECantWriteUCF, "Cant write uncompressed file");
}

// Deflate64 (9) and the later methods must never reach zlib.
TEST(MethodTable, StoredAndDeflateOnlyAmongTheMethodsFrom7On) {
  EXPECT_NE(zip::MethodRoutine(0), nullptr);
  EXPECT_NE(zip::MethodRoutine(8), nullptr);
  for (uint16_t method : {7, 9, 12, 14, 98, 0xFFFF}) EXPECT_EQ(zip::MethodRoutine(method), nullptr) << method;
}

}  // namespace
}  // namespace decode_test
