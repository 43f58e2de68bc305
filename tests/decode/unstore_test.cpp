// Stored entries (method 0): block boundaries, premature ends, parts.
#include <gtest/gtest.h>

#include "tests/decode/decode_host.h"
#include "tests/support/sample_data.h"
#include "tests/support/expect_throw.h"
#include "zip/errors.h"

namespace decode_test {
namespace {

using testing_support::SampleNoise;

// The expected block list holds the length of each block the host receives, in order, so a case
// states both how much is written and how it is split.
struct StoredCase {
  size_t size;
  std::vector<uint32_t> blocks;
};

constexpr uint32_t kBlock = zip::kLargeBlockSize;

// An empty entry gives no block at all. One byte past a whole block gives a second block of 1
// byte. 3 * kBlock + 1696 gives three full blocks and a 1696-byte tail.
TEST(UnStore, WritesTheEntryInLargeBlocks) {
  const StoredCase cases[] = {
      {0, {}},
      {1, {1}},
      {kBlock, {kBlock}},
      {kBlock + 1, {kBlock, 1}},
      {3 * kBlock + 1696, {kBlock, kBlock, kBlock, 1696}},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.size);
    // The size doubles as the seed, so each case gets different bytes.
    std::string data = SampleNoise(c.size, c.size);
    // Bytes after the entry belong to the next record and are not read.
    DecodeRun run({data + "PK\x01\x02 more"}, 0, static_cast<int64_t>(c.size), static_cast<int64_t>(c.size));
    run.Decode();
    EXPECT_EQ(run.Output(), data);
    EXPECT_EQ(run.Crc(), Crc32(data));  // 0 for the empty entry
    EXPECT_EQ(run.host.blocks, c.blocks);
    // One pump is counted per block written, so the pump count must match the number of blocks.
    EXPECT_EQ(run.pumps, static_cast<int>(c.blocks.size()));
    // The part's position stops exactly at the entry's size, so the trailing "PK\x01\x02 more" is
    // never read.
    EXPECT_EQ(run.host.Part(0).Position(), static_cast<int64_t>(c.size));
    EXPECT_EQ(run.state.OutCount, 0);
  }
}

TEST(UnStore, AnArchiveOfOneFileThatEndsEarlyIsAPrematureEnd) {
  std::string data = SampleNoise(kBlock + 50000);
  DecodeRun run({data.substr(0, kBlock + 40000)}, 0, kBlock + 50000, kBlock + 50000);
  EXPECT_THROW_TEXT(run.Decode(), zip::EFatalUnzipError, "Premature end of file reached");
  // Only the first full block reaches the output before the short part runs out; the 40000 bytes
  // read after it are not flushed.
  EXPECT_EQ(run.Output(), data.substr(0, kBlock));
}

TEST(UnStore, AnEntrySplitAcrossPartsRunsOnIntoTheNextParts) {
  std::string data = SampleNoise(kBlock + 50000);
  // A part that delivers nothing simply leads to the next one.
  DecodeRun run({data.substr(0, 20000), "", data.substr(20000)}, 0, kBlock + 50000);
  run.Decode();
  EXPECT_EQ(run.Output(), data);
  EXPECT_EQ(run.Crc(), Crc32(data));
  // Blocks follow kBlock, not the 20000-byte part boundary or the empty part.
  EXPECT_EQ(run.host.blocks, (std::vector<uint32_t>{kBlock, 50000}));
}

TEST(UnStore, NoFurtherPartIsAUserAbort) {
  std::string data = SampleNoise(50000);
  // The two parts deliver 30000 of the 50000 bytes, and when no third part can be had the run ends
  // as a user abort.
  DecodeRun run({data.substr(0, 20000), data.substr(20000, 10000)}, 0, 50000, 50000);
  EXPECT_THROW_TEXT(run.Decode(), zip::EUserCanceled, "User Aborted Operation");
}

TEST(UnStore, EncryptedStoredDataAreDecryptedInTheFlush) {
  std::string plain = SampleNoise(kBlock + 40000);
  std::string cipher = XorWith(plain, 0x33);
  DecodeRun run({cipher}, 0, kBlock + 40000);
  // Flag bit 0 marks the entry as encrypted; XorWith with the host key stands in for the cipher
  // here.
  run.host.entry.Flags = 1;
  run.host.key = 0x33;
  run.Decode();
  EXPECT_EQ(run.Output(), plain);
  // Decryption happens once per flushed block, with the block's length, and the compressed-data
  // decrypt path is never used for a stored entry.
  EXPECT_EQ(run.host.storedDecrypts, (std::vector<int32_t>{static_cast<int32_t>(kBlock), 40000}));
  EXPECT_TRUE(run.host.compressedDecrypts.empty());
}

}  // namespace
}  // namespace decode_test
