#include "zip/streams/buffer_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "platform/stream.h"
#include "tests/support/counting_file.h"
#include "tests/support/scratch_dir.h"
#include "zip/streams/lfn_file_stream.h"

using platform::fmCreate;
using platform::fmOpenRead;
using platform::fmOpenReadWrite;
using platform::fmOpenWrite;
using platform::fmShareDenyWrite;
using testing_support::CountingFile;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using zip::kStreamBufferSize;
using zip::TBufferState;
using zip::TLFNFileStream;
using zip::TS_BufferStream;

namespace {

// 20,000 bytes that differ from their neighbours, so a misplaced read shows.
std::string Sample() {
  std::string bytes(20000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

std::string ReadText(platform::TStream& stream, int64_t count) {
  std::string text(static_cast<size_t>(count), '\0');
  text.resize(static_cast<size_t>(stream.Read(text.data(), count)));
  return text;
}

// What the file under an open stream holds, read through the stream's own
// handle (whose position is put back): Windows lets no other open read a
// file created for exclusive use.
std::string Peek(TLFNFileStream& stream) {
  platform::THandleStream file(stream.Handle());
  int64_t position = file.Position();
  file.SetPosition(0);
  std::string bytes = ReadText(file, file.Size());
  file.SetPosition(position);
  return bytes;
}

class BufferStream : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::WriteFile(dir_ / "sample.bin", sample_); }
  std::string Name(const char* file = "sample.bin") const { return dir_.Internal() + "\\" + file; }

  ScratchDir dir_;
  const std::string sample_ = Sample();
};

TEST_F(BufferStream, SeekToTheCurrentPositionKeepsTheReadAhead) {
  TLFNFileStream stream(Name(), kStreamBufferSize, false, fmOpenRead | fmShareDenyWrite);
  int fills = 0;
  stream.AfterFill = [&] { ++fills; };
  EXPECT_EQ(ReadText(stream, 10), sample_.substr(0, 10));
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(stream.Position(), 10);
  EXPECT_EQ(stream.Seek(10, platform::soFromBeginning), 10);
  EXPECT_EQ(stream.Seek(0, platform::soFromCurrent), 10);
  EXPECT_EQ(ReadText(stream, 10), sample_.substr(10, 10));
  EXPECT_EQ(fills, 1);

  // A seek elsewhere, even inside the buffered block, discards it.
  EXPECT_EQ(stream.Seek(-15, platform::soFromCurrent), 5);
  EXPECT_EQ(ReadText(stream, 3), sample_.substr(5, 3));
  EXPECT_EQ(fills, 2);

  // Reads across block ends and up to the end of the file.
  stream.SetPosition(8190);
  EXPECT_EQ(ReadText(stream, 5), sample_.substr(8190, 5));
  EXPECT_EQ(ReadText(stream, 30000), sample_.substr(8195));
  EXPECT_EQ(stream.Position(), 20000);
  EXPECT_EQ(ReadText(stream, 1), "");
}

TEST_F(BufferStream, AskingThePositionCostsNoCallOnTheSource) {
  CountingFile file(Name(), fmOpenRead);
  TS_BufferStream stream(&file, kStreamBufferSize);
  stream.Position();  // the source's position is learnt once
  int seeks = file.seeks;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(stream.Position(), i * 100);
    ReadText(stream, 100);
  }
  EXPECT_EQ(file.seeks, seeks);
  EXPECT_EQ(file.reads, 2);
}

// Whole buffers and more pass the buffer by when it is empty: one call on
// the source, and the same bytes in the same places as through the buffer.
TEST_F(BufferStream, LargeTransfersGoStraightToTheSource) {
  {
    CountingFile file(Name(), fmOpenRead);
    TS_BufferStream stream(&file, kStreamBufferSize);
    EXPECT_EQ(ReadText(stream, 10), sample_.substr(0, 10));        // fills the buffer
    EXPECT_EQ(ReadText(stream, 9000), sample_.substr(10, 9000));   // the rest of it, then one direct read
    EXPECT_EQ(file.reads, 2);
    EXPECT_EQ(stream.Position(), 9010);
    EXPECT_EQ(ReadText(stream, 20000), sample_.substr(9010));     // straight on, and once more to find the end
    EXPECT_EQ(file.reads, 4);
    EXPECT_EQ(ReadText(stream, 1), "");
  }
  {
    CountingFile file(Name("written.bin"), fmCreate);
    TS_BufferStream stream(&file, kStreamBufferSize);
    EXPECT_EQ(stream.Write(sample_.data(), 100), 100);             // pending
    EXPECT_EQ(stream.Write(sample_.data() + 100, 17000), 17000);   // fills and flushes, then direct
    EXPECT_EQ(file.writes, 2);
    EXPECT_EQ(stream.Position(), 17100);
    EXPECT_EQ(stream.Write(sample_.data() + 17100, 2900), 2900);   // pending again
    EXPECT_EQ(file.writes, 2);
    EXPECT_TRUE(stream.FlushBuffer());
  }
  EXPECT_EQ(ReadFile(dir_ / "written.bin"), sample_);
}

TEST_F(BufferStream, SeeksInsideTheReadAheadCostNoCall) {
  CountingFile file(Name(), fmOpenRead);
  TS_BufferStream stream(&file, kStreamBufferSize);
  stream.Position();  // the source's position is learnt once
  EXPECT_EQ(ReadText(stream, 100), sample_.substr(0, 100));
  int64_t seeks = file.seeks;
  EXPECT_EQ(stream.Seek(-90, platform::soFromCurrent), 10);
  EXPECT_EQ(ReadText(stream, 20), sample_.substr(10, 20));
  EXPECT_EQ(stream.Seek(8000, platform::soFromBeginning), 8000);
  EXPECT_EQ(ReadText(stream, 192), sample_.substr(8000, 192));  // up to the end of the read-ahead
  EXPECT_EQ(stream.Seek(0, platform::soFromBeginning), 0);
  EXPECT_EQ(file.reads, 1);
  EXPECT_EQ(file.seeks, seeks);
  // Outside it the source moves and the next read fills again.
  EXPECT_EQ(stream.Seek(9000, platform::soFromBeginning), 9000);
  EXPECT_EQ(ReadText(stream, 10), sample_.substr(9000, 10));
  EXPECT_EQ(file.seeks, seeks + 1);
  EXPECT_EQ(file.reads, 2);
  // A byte put back is no byte of the file: a seek then reads the file again.
  stream.PutBack('!');
  EXPECT_EQ(ReadText(stream, 1), "!");
  EXPECT_EQ(stream.Seek(9000, platform::soFromBeginning), 9000);
  EXPECT_EQ(ReadText(stream, 10), sample_.substr(9000, 10));
  EXPECT_EQ(file.reads, 3);
}

TEST_F(BufferStream, SeekFromTheEndCountsBackwardsWhateverTheSign) {
  for (int64_t offset : {10, -10}) {
    TLFNFileStream stream(Name(), kStreamBufferSize, false, fmOpenRead | fmShareDenyWrite);
    ReadText(stream, 100);
    EXPECT_EQ(stream.Seek(offset, platform::soFromEnd), 19990) << offset;
    EXPECT_EQ(ReadText(stream, 100), sample_.substr(19990)) << offset;
    EXPECT_EQ(stream.Seek(0, platform::soFromEnd), 20000);
  }
}

TEST_F(BufferStream, PendingBytesCountAsPartOfTheStream) {
  {
    TLFNFileStream stream(Name("new.bin"), kStreamBufferSize, false, fmCreate);
    int flushes = 0;
    stream.AfterFlush = [&] { ++flushes; };
    EXPECT_EQ(stream.Write(sample_.data(), 100), 100);
    EXPECT_EQ(stream.Seek(0, platform::soFromEnd), 100);
    EXPECT_EQ(flushes, 0);
    EXPECT_EQ(Peek(stream).size(), 0u);  // still in the buffer
    EXPECT_EQ(stream.Seek(-10, platform::soFromEnd), 90);
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(stream.Write("XY", 2), 2);
    EXPECT_EQ(stream.Position(), 92);
  }
  EXPECT_EQ(ReadFile(dir_ / "new.bin"), sample_.substr(0, 90) + "XY" + sample_.substr(92, 8));
}

TEST_F(BufferStream, WritesBehindAndFlushesTheRestOnDestroy) {
  int flushes = 0;
  {
    TLFNFileStream stream(Name("out.bin"), kStreamBufferSize, true, fmCreate);
    EXPECT_TRUE(stream.FlushOnDestroy);
    stream.AfterFlush = [&] { ++flushes; };
    stream.SetSize(20000);  // directly on the file, the buffer stays as it is
    EXPECT_EQ(stream.Position(), 0);
    for (size_t at = 0; at < sample_.size(); at += 1000) ASSERT_EQ(stream.Write(sample_.data() + at, 1000), 1000);
    EXPECT_EQ(flushes, 2);  // one per full block
    EXPECT_EQ(stream.State(), TBufferState::Writing);
    EXPECT_TRUE(stream.Written());
    EXPECT_EQ(Peek(stream).substr(0, 16384), sample_.substr(0, 16384));
  }
  EXPECT_EQ(flushes, 3);
  EXPECT_EQ(ReadFile(dir_ / "out.bin"), sample_);
}

TEST_F(BufferStream, FlushOnDestroyOnlyWhenTheModeWrites) {
  struct Case {
    uint16_t mode;
    bool flag, expected;
  } cases[] = {
      {fmCreate, true, true},    {fmOpenReadWrite, true, true},
      {fmOpenWrite, true, true}, {fmOpenRead | fmShareDenyWrite, true, false},
      {fmCreate, false, false},
  };
  for (const Case& c : cases) {
    if (c.mode != fmCreate) testing_support::WriteFile(dir_ / "mode.bin", "x");
    TLFNFileStream stream(Name("mode.bin"), kStreamBufferSize, c.flag, c.mode);
    EXPECT_EQ(stream.FlushOnDestroy, c.expected) << std::hex << c.mode;
    EXPECT_GE(stream.Handle(), 0);
  }
  EXPECT_THROW(TLFNFileStream(Name("missing.bin"), kStreamBufferSize, false, fmOpenRead), platform::EFOpenError);
}

TEST_F(BufferStream, SwitchingBetweenReadingAndWritingKeepsThePosition) {
  {
    TLFNFileStream stream(Name(), kStreamBufferSize, false, fmOpenReadWrite);
    EXPECT_EQ(ReadText(stream, 10), sample_.substr(0, 10));
    EXPECT_EQ(stream.Write("ABC", 3), 3);
    EXPECT_EQ(stream.Position(), 13);
    EXPECT_EQ(ReadText(stream, 5), sample_.substr(13, 5));
    EXPECT_EQ(stream.Write("D", 1), 1);
  }
  std::string expected = sample_;
  expected.replace(10, 3, "ABC");
  expected[18] = 'D';
  EXPECT_EQ(ReadFile(dir_ / "sample.bin"), expected);
}

TEST_F(BufferStream, PutBack) {
  TLFNFileStream stream(Name(), kStreamBufferSize, false, fmOpenRead);
  auto expectOverflow = [&] {
    try {
      stream.PutBack('x');
      ADD_FAILURE() << "PutBack was accepted";
    } catch (const platform::EStreamError& error) {
      EXPECT_EQ(error.Message(), "Putback overflow");
    }
  };
  expectOverflow();  // nothing buffered yet
  ReadText(stream, 3);
  stream.PutBack('X');
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_EQ(ReadText(stream, 2), "X" + sample_.substr(3, 1));
  stream.SetPosition(100);
  ReadText(stream, 1);
  stream.PutBack('Y');
  expectOverflow();  // at the start of the buffer
  EXPECT_EQ(ReadText(stream, 2), "Y" + sample_.substr(101, 1));
}

TEST_F(BufferStream, SeekErrors) {
  TLFNFileStream stream(Name(), kStreamBufferSize, false, fmOpenRead);
  try {
    stream.Seek(0, 3);
    ADD_FAILURE() << "origin 3 was accepted";
  } catch (const platform::Exception& error) {
    EXPECT_EQ(error.Message(), "Invalid seek origin (3)");
  }

  // /dev/full takes no byte: pending bytes that cannot be written make a
  // seek fail, and a write whose block cannot be written reports it short.
  TLFNFileStream full("\\dev\\full", kStreamBufferSize, false, fmOpenWrite);
  EXPECT_EQ(full.Write(sample_.data(), 10), 10);
  try {
    full.Seek(0, platform::soFromBeginning);
    ADD_FAILURE() << "the seek hid a failed write";
  } catch (const platform::Exception& error) {
    EXPECT_EQ(error.Message(), "Seek error");
  }
  EXPECT_EQ(full.Write(sample_.data(), kStreamBufferSize), 0);
  EXPECT_EQ(full.Write(sample_.data(), 20000), 0);
  EXPECT_EQ(full.Write(sample_.data(), 100), 100);
  EXPECT_LT(full.Write(sample_.data(), kStreamBufferSize - 100), kStreamBufferSize - 100);
}

}  // namespace
