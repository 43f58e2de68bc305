// Central and local headers of archives made by real tools, checked against
// what Python's zipfile reads from the same archives.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/memory_stream.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "zip/records/record_layouts.h"
#include "zip/records/zip_header_info.h"

using namespace testing_support;
using zip::TZipHeaderInfo;
namespace layout = zip::layout;

namespace {

// Prints, per entry: archive, the name as the engine should hold it from
// the central header and from the local header ("\" separators, in hex),
// compressed size, uncompressed size, local header offset. A name flagged
// as UTF-8 is held in GBK; so is an unflagged one that a Unix or macOS host
// stored in UTF-8 (the central header names the host, a local one does
// not); any other keeps its stored bytes.
constexpr const char* kReadWithZipfile = R"(
import sys, zipfile
def held(stored, utf8):
    return (stored.decode('utf-8').encode('gbk') if utf8 else stored).replace(b'/', b'\\').hex()
for archive in sys.argv[1:]:
    for i in zipfile.ZipFile(archive).infolist():
        flagged = i.flag_bits & 0x800 != 0
        stored = i.filename.encode('utf-8') if flagged else i.orig_filename.encode('cp437')
        try:
            unix_utf8 = i.create_system in (3, 19) and not stored.isascii() and bool(stored.decode('utf-8'))
        except UnicodeDecodeError:
            unix_utf8 = False
        print(archive, held(stored, flagged or unix_utf8), held(stored, flagged), i.compress_size, i.file_size,
              i.header_offset, sep='\t')
)";

// Writes one entry with a Zip64 block in its local header and one without.
constexpr const char* kWriteZip64 = R"(
import zipfile
with zipfile.ZipFile('py64.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    with z.open('big/中文.bin', 'w', force_zip64=True) as f:
        f.write(b'x' * 1000)
    z.writestr('plain.txt', 'hi')
)";

struct Expected {
  std::string nameHex, localNameHex;
  int64_t compressed, uncompressed, offset;
};

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(PeerArchives, HeadersReadAsZipfileReadsThem) {
  ScratchDir dir;
  WriteFile(dir / "\xE4\xB8\xAD\xE6\x96\x87.txt", "hello hello hello hello");  // 中文.txt
  RunOrFail("mkdir -p dir/sub empty", dir.Path());
  WriteFile(dir / "dir/sub/a.txt", "abc");
  const std::string inputs = "\xE4\xB8\xAD\xE6\x96\x87.txt dir empty";
  RunOrFail("LC_ALL=C.UTF-8 zip -q -r infozip.zip " + inputs, dir.Path());
  RunOrFail("7zz a -tzip 7zip.zip " + inputs + " >/dev/null", dir.Path());
  RunOrFail("printf 'streamed data' | zip -q infozip-stream.zip -", dir.Path());  // Zip64 local header
  WriteFile(dir / "write.py", kWriteZip64);
  RunOrFail("/usr/bin/python3 write.py", dir.Path());
  WriteFile(dir / "read.py", kReadWithZipfile);
  const std::string listing =
      RunOrFail("/usr/bin/python3 read.py infozip.zip 7zip.zip infozip-stream.zip py64.zip", dir.Path());

  std::map<std::string, std::vector<Expected>> expected;
  std::istringstream lines(listing);
  std::string archive;
  Expected e;
  while (lines >> archive >> e.nameHex >> e.localNameHex >> e.compressed >> e.uncompressed >> e.offset) expected[archive].push_back(e);
  ASSERT_EQ(expected.size(), 4u) << listing;

  for (const auto& [name, entries] : expected) {
    SCOPED_TRACE(name);
    MemoryStream stream(ReadFile(dir / name));
    // These archives have no comment: the end record is the last 22 bytes.
    const std::string& bytes = stream.Data();
    ASSERT_GE(bytes.size(), layout::end_record::kSize);
    layout::LeReader end({reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size() - layout::end_record::kSize,
                          layout::end_record::kSize});
    ASSERT_EQ(end.U32At(layout::end_record::kSignature), layout::kEndRecordSignature);
    ASSERT_EQ(end.U16At(layout::end_record::kTotalEntries), entries.size());
    stream.SetPosition(end.U32At(layout::end_record::kCentralOffset));

    platform::TStream* current = &stream;
    for (const Expected& want : entries) {
      TZipHeaderInfo entry;
      ASSERT_TRUE(entry.ReadCentral(current, nullptr));
      EXPECT_EQ(Hex(entry.Directory() + entry.FileName()), want.nameHex);
      EXPECT_EQ(entry.CompressedSize(), want.compressed);
      EXPECT_EQ(entry.UncompressedSize(), want.uncompressed);
      EXPECT_EQ(entry.LocalOffset(), want.offset);
      stream.Seek(entry.CentralExtraLength + entry.CommentLength, platform::soFromCurrent);
    }
    for (const Expected& want : entries) {
      TZipHeaderInfo entry;
      stream.SetPosition(want.offset);
      ASSERT_TRUE(entry.ReadLocal(stream));
      EXPECT_EQ(Hex(entry.Directory() + entry.FileName()), want.localNameHex);
      EXPECT_EQ(entry.LocalOffset(), want.offset);
      if (!entry.HasDataDescriptor()) {
        EXPECT_EQ(entry.CompressedSize(), want.compressed);
        EXPECT_EQ(entry.UncompressedSize(), want.uncompressed);
      }
    }
  }
}

}  // namespace
