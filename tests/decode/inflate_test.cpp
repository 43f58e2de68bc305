// Deflated entries (method 8) made by zlib, and damaged ones, decoded with
// each inflater: the same bytes, blocks, reads and failures.
#include <gtest/gtest.h>

#include "tests/decode/decode_host.h"
#include "tests/support/deflate_streams.h"
#include "tests/support/expect_throw.h"
#include "tests/support/inflaters.h"
#include "tests/support/sample_data.h"
#include "zip/errors.h"

namespace decode_test {
namespace {

using testing_support::Deflate;
using testing_support::kIncompleteCodeSet;
using testing_support::SampleNoise;
using testing_support::SampleText;

// A non-final stored Deflate block holding data (at most 65,535 bytes).
std::string StoredBlock(const std::string& data, bool final) {
  auto n = static_cast<uint16_t>(data.size());
  std::string block;
  block += static_cast<char>(final ? 1 : 0);
  block += static_cast<char>(n & 0xFF);
  block += static_cast<char>(n >> 8);
  block += static_cast<char>(~n & 0xFF);
  block += static_cast<char>((~n >> 8) & 0xFF);
  return block + data;
}

constexpr int32_t kBlock = zip::kLargeBlockSize;  // deflated entries' input and output blocks

class InflateEntry : public testing_support::WithEachInflater {
 protected:
  // An entry of method 8 as DecodeRun makes it, inflated with this test's
  // inflater.
  std::unique_ptr<DecodeRun> Run(const std::vector<std::string>& parts, int64_t uncompressedSize,
                                 int64_t compressedSize = -1) {
    auto run = std::make_unique<DecodeRun>(parts, 8, uncompressedSize, compressedSize);
    run->state.Inflater = Inflater();
    return run;
  }
};
INSTANTIATE_FOR_EACH_INFLATER(InflateEntry);

void ExpectWholeBlocksButTheLast(const std::vector<uint32_t>& blocks, size_t total) {
  uint64_t sum = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_GT(blocks[i], 0u);  // a flush of nothing writes nothing
    if (i + 1 < blocks.size()) {
      EXPECT_EQ(blocks[i], static_cast<uint32_t>(kBlock));
    }
    sum += blocks[i];
  }
  EXPECT_EQ(sum, total);
}

TEST_P(InflateEntry, DecodesWhatZlibDeflatedAtEveryLevel) {
  struct Case {
    std::string name;
    std::string data;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"exactly one block of output", SampleText(kBlock)},
      {"exactly two blocks of output", SampleText(2 * kBlock, 2)},
      {"one byte past a block", SampleText(kBlock + 1, 3)},
      {"text", SampleText(3 * kBlock + 1000, 4)},
      {"noise, more than one input block", SampleNoise(kBlock + 50000, 5)},
  };
  for (const Case& c : cases) {
    for (int level : {0, 1, 6, 9}) {
      SCOPED_TRACE(c.name + ", level " + std::to_string(level));
      std::string compressed = Deflate(c.data, level);
      auto run = Run({compressed}, static_cast<int64_t>(c.data.size()));
      run->Decode();
      EXPECT_EQ(run->Output(), c.data);
      EXPECT_EQ(run->Crc(), Crc32(c.data));
      ExpectWholeBlocksButTheLast(run->host.blocks, c.data.size());
      EXPECT_EQ(run->state.OutCount, 0);
      // A stream that ends at the entry's last byte needs no further read.
      size_t blocksIn = (compressed.size() + kBlock - 1) / kBlock;
      EXPECT_EQ(run->host.Part(0).Reads(), static_cast<int>(blocksIn));
      EXPECT_EQ(run->pumps, static_cast<int>(blocksIn));
    }
  }
}

TEST_P(InflateEntry, BytesAfterTheStreamEndAreIgnoredAndNotRead) {
  std::string data = SampleText(20000);
  std::string compressed = Deflate(data, 6);
  ASSERT_LT(compressed.size(), static_cast<size_t>(kBlock));
  std::string junk = SampleNoise(kBlock);
  auto run = Run({compressed + junk}, 20000);
  run->Decode();
  EXPECT_EQ(run->Output(), data);
  EXPECT_EQ(run->Crc(), Crc32(data));
  // Only the first block came in; the rest of the entry stays in the archive.
  EXPECT_EQ(run->host.Part(0).Reads(), 1);
  EXPECT_EQ(run->host.WorkEntry().CompressedSize(), static_cast<int64_t>(compressed.size() + junk.size() - kBlock));
}

// Encrypted entries are read in small blocks, and decrypted on a second
// thread one block ahead where the host allows it; bytes after the stream's
// end may then have been read and decrypted, and are dropped.
TEST_P(InflateEntry, EncryptedBlocksAreDecryptedBeforeZlibSeesThem) {
  std::string data = SampleNoise(kBlock + 50000);
  std::string stream = Deflate(data, 1);
  std::string cipher = XorWith(stream + SampleNoise(3 * zip::kBlockSize), 0xA7);
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "decrypting ahead" : "decrypting in turn");
    auto run = Run({cipher}, static_cast<int64_t>(data.size()));
    run->host.entry.Flags = 1;
    run->host.key = 0xA7;
    run->host.decryptAhead = ahead;
    run->state.BeginEntry(run->out);  // again, for the encrypted entry
    run->Decode();
    run->state.EndEntry();
    EXPECT_EQ(run->Output(), data);
    EXPECT_EQ(run->Crc(), Crc32(data));
    size_t blocksUsed = (stream.size() + zip::kBlockSize - 1) / zip::kBlockSize;
    EXPECT_EQ(run->host.compressedDecrypts.size(), blocksUsed + (ahead ? 1 : 0));
  }
}

// Either decoder raises the engine's one Deflate error, with the blocks
// before the damage written. zlib must be released on this path too: the
// sanitizer build's leak checker fails the test otherwise.
TEST_P(InflateEntry, ACorruptBlockEndsWithTheZlibError) {
  std::string data = SampleNoise(5 * 60000);
  std::string stream;
  for (size_t at = 0; at < data.size(); at += 60000) stream += StoredBlock(data.substr(at, 60000), false);
  stream += "\x07";  // block type 3 does not exist
  auto run = Run({stream}, static_cast<int64_t>(data.size()));
  EXPECT_THROW_TEXT(run->Decode(), zip::EZCompressionError, "error");
  EXPECT_EQ(run->Output(), data.substr(0, kBlock));
}

TEST_P(InflateEntry, OutputLargerThanDeclaredStopsAtTheFlushThatWouldPassIt) {
  std::string data = SampleText(3 * kBlock);
  auto run = Run({Deflate(data, 6)}, kBlock + 1000);
  EXPECT_THROW(run->Decode(), zip::EBiggerThanUncompressed);
  EXPECT_EQ(run->Output(), data.substr(0, kBlock));
}

TEST_P(InflateEntry, AnArchiveShorterThanTheEntryIsAPrematureEnd) {
  std::string compressed = Deflate(SampleNoise(100000), 6);
  auto run = Run({compressed.substr(0, 50000)}, 100000, static_cast<int64_t>(compressed.size()));
  EXPECT_THROW_TEXT(run->Decode(), zip::EFatalUnzipError, "Premature end of file reached");
}

// A stream that still wants input when the entry's bytes are used up is
// damaged: here the stored block is whole but not the last, so the stream
// goes on. The entry fails at once, and no byte that is not the entry's
// (such as the one left over in InBuf) is offered to zlib.
TEST_P(InflateEntry, AStreamThatWantsMoreThanTheEntryHoldsFailsAtOnce) {
  std::string data = SampleText(1000);
  auto run = Run({StoredBlock(data, false)}, 2000);
  EXPECT_THROW_TEXT(run->Decode(), zip::EStreamTruncated, "Compressed data end before the stream does");
  EXPECT_EQ(run->host.WorkEntry().CompressedSize(), 0);
}

// Cut anywhere, a sound stream wants more: the entry fails at once, also
// when the cut leaves no byte at all; never by hanging or by a long run.
TEST_P(InflateEntry, TruncatedStreamsFailAtOnce) {
  std::string data = SampleText(70000, 9);
  std::string compressed = Deflate(data, 6);
  for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{5}, size_t{100}, compressed.size() / 2,
                     compressed.size() - 1}) {
    SCOPED_TRACE(cut);
    auto run = Run({compressed.substr(0, cut)}, static_cast<int64_t>(data.size()));
    EXPECT_THROW(run->Decode(), zip::EStreamTruncated);
    EXPECT_LE(run->Output().size(), data.size());
  }
}

// One state serves every entry of a run, and a decoder the run keeps (ISA-L's)
// is started afresh for each: an entry that ended in the middle of its
// stream, however it ended, leaves nothing behind for the next.
TEST_P(InflateEntry, EveryEntryStartsFromNothingAfterOnesThatFailed) {
  std::string text = SampleText(kBlock + 7000, 11);
  std::string noise = SampleNoise(30000, 12);
  struct Entry {
    std::string name;
    std::string stream;
    int64_t declared;
    std::string expected;  // the output when the entry decodes
    bool fails;
  };
  const Entry entries[] = {
      {"text", Deflate(text, 9), static_cast<int64_t>(text.size()), text, false},
      {"cut in the middle", Deflate(text, 1).substr(0, 20000), static_cast<int64_t>(text.size()), "", true},
      {"noise", Deflate(noise, 6), static_cast<int64_t>(noise.size()), noise, false},
      {"a block type that does not exist", StoredBlock(noise.substr(0, 9000), false) + "\x07", 90000, "", true},
      {"text again", Deflate(text, 6), static_cast<int64_t>(text.size()), text, false},
      {"larger than declared", Deflate(text, 6), kBlock - 1, "", true},
      {"one byte", Deflate("z", 6), 1, "z", false},
  };
  std::string archive;
  for (const Entry& e : entries) archive += e.stream;
  auto run = Run({archive}, 0);
  int64_t at = 0;
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    run->host.Part(0).Seek(at, platform::soFromBeginning);
    at += static_cast<int64_t>(e.stream.size());
    run->host.entry.StoredUncompressedSize = static_cast<uint32_t>(e.declared);
    run->host.entry.SetCompressedSize(static_cast<int64_t>(e.stream.size()));
    size_t before = run->Output().size();
    run->state.BeginEntry(run->out);
    if (e.fails) {
      EXPECT_THROW(run->Decode(), zip::EZipExtractorError);
      continue;
    }
    run->Decode();
    EXPECT_EQ(run->Output().substr(before), e.expected);
    EXPECT_EQ(run->Crc(), Crc32(e.expected));
  }
}

// zlib refuses an incomplete code set outright; ISA-L decodes what the
// stream holds. Such an entry passes or fails on its CRC under ISA-L.
TEST(InflateEntryDifferences, AnIncompleteCodeSetIsAnErrorForZlibOnly) {
  {
    DecodeRun run({kIncompleteCodeSet}, 8, 4);
    EXPECT_THROW_TEXT(run.Decode(), zip::EZCompressionError, "error");
    EXPECT_EQ(run.Output(), "");
  }
  testing_support::InflaterParam isal = testing_support::BothInflaters().back();
  if (!isal.builtIn) GTEST_SKIP() << "this build has no ISA-L (libisal-dev)";
  DecodeRun run({kIncompleteCodeSet}, 8, 4);
  run.state.Inflater = isal.maker;
  run.Decode();
  EXPECT_EQ(run.Output(), "aaaa");
}

}  // namespace
}  // namespace decode_test
