// Archives made here by Info-ZIP zip, 7-Zip and Python's zipfile, some of
// them patched, and a few by hand, for the reader's ordinary and recovery
// paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/stream.h"
#include "zip/errors.h"
#include "zip/records/record_layouts.h"
#include "zip/zip_extractor.h"
#include "tests/support/bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_archives.h"
#include "tests/support/zip_records.h"

using namespace testing_support;

namespace {

// What Python's zipfile reads from an archive, sorted like ListedEntry.
std::vector<ListedEntry> PythonListing(const std::string& path) {
  std::string output = RunPythonOrFail(
      "import zipfile\n"
      "for i in zipfile.ZipFile('" + path + "').infolist():\n"
      "    print(i.filename.replace('/', '\\\\'), i.file_size, i.compress_type, i.CRC, i.flag_bits & 1, sep='\\t')\n");
  std::vector<ListedEntry> listed;
  std::istringstream lines(output);
  std::string name, size, method, crc, encrypted;
  while (std::getline(lines, name, '\t') && std::getline(lines, size, '\t') && std::getline(lines, method, '\t') &&
         std::getline(lines, crc, '\t') && std::getline(lines, encrypted))
    listed.push_back({name, std::stoll(size), static_cast<uint16_t>(std::stoi(method)),
                      static_cast<uint32_t>(std::stoul(crc)), encrypted == "1"});
  std::sort(listed.begin(), listed.end());
  return listed;
}

std::vector<ListedEntry> Sorted(std::vector<ListedEntry> listed) {
  std::sort(listed.begin(), listed.end());
  return listed;
}

// Three files for the tools to pack.
void MakeFiles(const ScratchDir& dir) {
  RunOrFail("mkdir -p in/sub && printf 'alpha\\n' > in/a.txt && seq 1 2000 > in/sub/b.txt && printf '' > in/empty",
            dir.Path());
}

TEST(MadeArchives, ToolsAgreeWithPython) {
  ScratchDir dir;
  MakeFiles(dir);
  struct Case {
    const char* name;
    const char* command;
  };
  for (const Case& c : {
           Case{"info-zip", "cd in && zip -q -r ../out.zip ."},
           // Zip64 end record, locator and extra blocks on small files.
           Case{"info-zip -fz", "cd in && zip -q -r -fz ../out.zip ."},
           // Written to a pipe: sizes and CRC follow the data (data descriptors).
           Case{"info-zip to a pipe", "cd in && zip -q -r - . | cat > ../out.zip"},
           Case{"7-zip", "cd in && 7zz a -tzip -bd -bb0 ../out.zip . >/dev/null"},
       }) {
    SCOPED_TRACE(c.name);
    RunOrFail(std::string("rm -f out.zip && (") + c.command + ")", dir.Path());
    zip::TZipExtractor extractor;
    ASSERT_NO_THROW(LoadArchive(extractor, dir / "out.zip"));
    EXPECT_EQ(Sorted(ListEntries(extractor.Entries())), PythonListing(dir / "out.zip"));
    EXPECT_FALSE(extractor.Rebuilt);
  }
}

TEST(MadeArchives, Zip64RecordsGiveTheCentralDirectory) {
  ScratchDir dir;
  MakeFiles(dir);
  RunOrFail("cd in && zip -q -r -fz ../out.zip .", dir.Path());
  zip::TZipExtractor extractor;
  LoadArchive(extractor, dir / "out.zip");
  const zip::TEndCentral& end = extractor.EndRecord();
  ASSERT_NE(end.Zip64End(), nullptr);
  ASSERT_NE(end.Zip64Locator(), nullptr);
  EXPECT_EQ(end.StoredCentralOffset, 0xFFFFFFFFu);
  EXPECT_LT(end.CentralOffset(), 0xFFFFFFFFu);
  EXPECT_EQ(end.TotalEntries(), static_cast<uint64_t>(extractor.EntryCount()));
  EXPECT_EQ(extractor.EntryCount(), 4);  // a.txt, sub/, sub/b.txt, empty
}

TEST(MadeArchives, CommentsLoadOnDemand) {
  ScratchDir dir;
  RunPythonOrFail(
      "import zipfile\n"
      "with zipfile.ZipFile('c.zip', 'w') as z:\n"
      "    z.comment = b'archive note'\n"
      "    for name, comment in (('one', b''), ('two', b'second entry'), ('three', b'x' * 300)):\n"
      "        i = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))\n"
      "        i.comment = comment\n"
      "        z.writestr(i, name * 3)\n",
      dir.Path());
  zip::TZipExtractor extractor;
  LoadArchive(extractor, dir / "c.zip");
  ASSERT_EQ(EntryNames(extractor.SortedEntries()), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_FALSE(extractor.SortedEntries()->Entry(1)->Comment().has_value());  // not loaded with the directory
  EXPECT_EQ(extractor.LoadEntryComment(0), "");
  EXPECT_EQ(extractor.LoadEntryComment(1), "second entry");
  EXPECT_EQ(extractor.LoadEntryComment(2), std::string(300, 'x'));
  EXPECT_EQ(extractor.LoadArchiveComment(), "archive note");
  EXPECT_EQ(extractor.ArchiveFile(), nullptr);  // closed again after each load
  EXPECT_THROW(
      {
        try {
          extractor.LoadEntryComment(3);
        } catch (const platform::EListError& error) {
          EXPECT_STREQ(error.what(), "Index 3 is out of range");
          throw;
        }
      },
      platform::EListError);
}

// Python writes no extra fields; the first central header is patched to
// declare 4 bytes of extra field that are not there.
TEST(MadeArchives, DeclaredButMissingExtraFieldIsStepped) {
  ScratchDir dir;
  RunPythonOrFail(
      "import zipfile, struct\n"
      "with zipfile.ZipFile('x.zip', 'w') as z:\n"
      "    z.writestr('first.txt', 'one')\n"
      "    z.writestr('second.txt', 'two')\n"
      "data = bytearray(open('x.zip', 'rb').read())\n"
      "at = data.find(b'PK\\x01\\x02')\n"
      "struct.pack_into('<H', data, at + 30, 4)\n"
      "open('x.zip', 'wb').write(data)\n",
      dir.Path());
  zip::TZipExtractor extractor;
  LoadArchive(extractor, dir / "x.zip");
  ASSERT_EQ(EntryNames(extractor.Entries()), (std::vector<std::string>{"first.txt", "second.txt"}));
  EXPECT_EQ(extractor.Entries()->Entry(0)->CentralExtraLength, 0);
  EXPECT_FALSE(extractor.Rebuilt);
}

// The last "PK\5\6" at least 22 bytes before the end wins, even inside the
// comment; one closer to the end cannot be a record.
TEST(MadeArchives, EndSignatureInTheComment) {
  struct Case {
    const char* comment;  // Python bytes literal
    int32_t entries;
  };
  for (const Case& c : {Case{"b'PK\\x05\\x06' + bytes(18)", 0}, Case{"b'note PK\\x05\\x06 short'", 1},
                       Case{"b'x' * 65535", 1}}) {  // the longest comment a record can have
    SCOPED_TRACE(c.comment);
    ScratchDir dir;
    RunPythonOrFail(
        "import zipfile\n"
        "with zipfile.ZipFile('s.zip', 'w') as z:\n"
        "    z.writestr('a.txt', 'alpha')\n"
        "    z.comment = " + std::string(c.comment) + "\n",
        dir.Path());
    zip::TZipExtractor extractor;
    LoadArchive(extractor, dir / "s.zip");
    EXPECT_EQ(extractor.EntryCount(), c.entries);
  }
}

TEST(MadeArchives, TruncatedArchiveIsIncompleteOrRebuilt) {
  ScratchDir dir;
  MakeFiles(dir);
  RunOrFail("cd in && zip -q -r ../full.zip a.txt sub && head -c -30 ../full.zip > ../cut.zip", dir.Path());
  const std::vector<std::string> names{"a.txt", "sub\\", "sub\\b.txt"};

  zip::TZipExtractor multi;  // the default reading: the rest of a set is missing
  try {
    LoadArchive(multi, dir / "cut.zip");
    ADD_FAILURE() << "read a truncated archive";
  } catch (const zip::EIncompleteZip& error) {
    EXPECT_STREQ(error.what(), "Incomplete Zip File");
  }
  EXPECT_EQ(multi.ZipName(), platform::FromOsPath(dir / "cut.zip"));

  zip::TZipExtractor bad;
  bad.IncompleteZipMode = zip::izAssumeBad;
  LoadArchive(bad, dir / "cut.zip");
  EXPECT_TRUE(bad.Rebuilt);
  EXPECT_EQ(EntryNames(bad.Entries()), names);
  // The central headers that survived were merged into the scanned entries.
  EXPECT_NE(bad.Entries()->Entry(0)->VersionMadeBy, 0);

  zip::TZipExtractor asked;
  int questions = 0;
  asked.OnInCompleteZip = [&](zip::TZipExtractor* sender, zip::TIncompleteZipMode& mode) {
    EXPECT_EQ(sender, &asked);
    EXPECT_EQ(mode, zip::izAssumeMulti);
    ++questions;
    mode = zip::izAssumeBad;
  };
  LoadArchive(asked, dir / "cut.zip");
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(EntryNames(asked.Entries()), names);
}

// Two central headers claim the same local header: the directory is taken
// from the local headers, each entry at the place the scan found it.
TEST(MadeArchives, DuplicatePlaceRebuildsFromLocalHeaders) {
  ScratchDir dir;
  std::string offsets = RunPythonOrFail(
      "import zipfile, struct\n"
      "with zipfile.ZipFile('d.zip', 'w') as z:\n"
      "    for name in ('first', 'second', 'third'):\n"
      "        z.writestr(name, name * 5)\n"
      "    print(*(i.header_offset for i in z.infolist()))\n"
      "data = bytearray(open('d.zip', 'rb').read())\n"
      "second = data.find(b'PK\\x01\\x02', data.find(b'PK\\x01\\x02') + 1)\n"
      "struct.pack_into('<I', data, second + 42, 0)\n"
      "open('d.zip', 'wb').write(data)\n",
      dir.Path());
  zip::TZipExtractor extractor;
  LoadArchive(extractor, dir / "d.zip");
  EXPECT_TRUE(extractor.Rebuilt);
  std::string found;
  for (int32_t i = 0; i < extractor.EntryCount(); ++i)
    found += (i > 0 ? " " : "") + std::to_string(extractor.Entries()->Entry(i)->LocalOffset());
  EXPECT_EQ(found + "\n", offsets);
}

// Central headers of places the scan did not find are stepped over whole,
// so the ones after them still reach their entries.
TEST(MadeArchives, RebuildMergesCentralDataPastAnUnknownPlace) {
  ScratchDir dir;
  MakeFiles(dir);
  RunOrFail("cd in && zip -q ../full.zip a.txt sub/b.txt", dir.Path());
  RunPythonOrFail(
      "import struct\n"
      "data = bytearray(open('full.zip', 'rb').read())\n"
      "first = data.find(b'PK\\x01\\x02')\n"
      "assert struct.unpack_from('<H', data, first + 30)[0] > 0  # Info-ZIP writes extra fields\n"
      "struct.pack_into('<I', data, first + 42, 7)  # a local offset where no header starts\n"
      "open('cut.zip', 'wb').write(data[:-22])\n",
      dir.Path());
  zip::TZipExtractor extractor;
  extractor.IncompleteZipMode = zip::izAssumeBad;
  LoadArchive(extractor, dir / "cut.zip");
  ASSERT_EQ(EntryNames(extractor.Entries()), (std::vector<std::string>{"a.txt", "sub\\b.txt"}));
  EXPECT_EQ(extractor.Entries()->Entry(0)->VersionMadeBy, 0);  // only its local header
  EXPECT_NE(extractor.Entries()->Entry(1)->VersionMadeBy, 0);  // merged with its central header
}

// The same name read again after the file lost its end record: nothing of
// the earlier end record (its comment) is taken for the rebuilt archive's.
TEST(MadeArchives, RereadWithoutEndRecordForgetsTheOldComment) {
  ScratchDir dir;
  MakeFiles(dir);
  RunOrFail("cd in && zip -q ../a.zip a.txt && echo 'a long archive comment' | zip -q -z ../a.zip && "
            "touch -d '2020-01-01' ../a.zip && zip -q ../b.zip sub/b.txt && head -c -22 ../b.zip > ../cut.zip",
            dir.Path());
  zip::TZipExtractor extractor;
  extractor.IncompleteZipMode = zip::izAssumeBad;
  LoadArchive(extractor, dir / "a.zip");
  ASSERT_TRUE(extractor.EndRecord().HasComment());
  RunOrFail("mv cut.zip a.zip", dir.Path());
  extractor.OpenArchive();
  EXPECT_TRUE(extractor.Rebuilt);
  EXPECT_EQ(EntryNames(extractor.Entries()), (std::vector<std::string>{"sub\\b.txt"}));
  EXPECT_EQ(extractor.LoadArchiveComment(), "");
}

// The file changes under the same name: what the new file holds is read,
// whatever the old one left (an empty directory, a rebuild).
TEST(MadeArchives, ChangedFileIsReadAfresh) {
  ScratchDir dir;
  MakeFiles(dir);
  RunOrFail("cd in && zip -q ../full.zip a.txt sub/b.txt && head -c -22 ../full.zip > ../cut.zip && "
            "printf '' > ../empty.zip && printf 'no end record' > ../junk.zip && "
            "touch -d '2020-01-01' ../cut.zip ../empty.zip",
            dir.Path());
  struct Case {
    const char* before;
    const char* after;
    std::vector<std::string> names;  // none: the archive is incomplete
  };
  for (const Case& c : {Case{"empty.zip", "junk.zip", {}}, Case{"cut.zip", "full.zip", {"a.txt", "sub\\b.txt"}}}) {
    SCOPED_TRACE(std::string(c.before) + " then " + c.after);
    RunOrFail(std::string("cp -p ") + c.before + " a.zip", dir.Path());
    zip::TZipExtractor extractor;
    extractor.IncompleteZipMode = zip::izAssumeBad;
    LoadArchive(extractor, dir / "a.zip");
    extractor.IncompleteZipMode = zip::izAssumeMulti;
    RunOrFail(std::string("cp ") + c.after + " a.zip", dir.Path());
    if (c.names.empty()) {
      EXPECT_THROW(LoadArchive(extractor, dir / "a.zip"), zip::EIncompleteZip);
    } else {
      LoadArchive(extractor, dir / "a.zip");
      EXPECT_FALSE(extractor.Rebuilt);
      EXPECT_EQ(EntryNames(extractor.Entries()), c.names);
    }
  }
}

TEST(MadeArchives, DataDescriptorsEndTheRebuildAtTheFirstEntry) {
  ScratchDir dir;
  MakeFiles(dir);
  // Written to a pipe, the local headers carry no sizes.
  RunOrFail("cd in && zip -q - a.txt sub/b.txt | head -c -22 > ../cut.zip", dir.Path());
  zip::TZipExtractor extractor;
  extractor.IncompleteZipMode = zip::izAssumeBad;
  LoadArchive(extractor, dir / "cut.zip");
  ASSERT_EQ(EntryNames(extractor.Entries()), (std::vector<std::string>{"a.txt"}));
  EXPECT_TRUE(extractor.Entries()->Entry(0)->HasDataDescriptor());
}

// A local Zip64 compressed size that no file can hold ends the scan after
// its entry, as a step past the end of the file does.
TEST(MadeArchives, ImpossibleLocalSizeEndsTheRebuild) {
  struct Case {
    const char* what;
    uint64_t compressed;
  };
  for (const Case& c : {Case{"largest signed size", 0x7FFFFFFFFFFFFFFF}, Case{"back onto its own header", 0 - 51ull}}) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFile(dir / "z.zip", LocalHeader({.needed = 45,
                                          .compressed = 0xFFFFFFFF,
                                          .uncompressed = 0xFFFFFFFF,
                                          .name = "a",
                                          .extra = Zip64Block({5, c.compressed})}) +
                                 std::string(40, 'd'));
    zip::TZipExtractor extractor;
    extractor.IncompleteZipMode = zip::izAssumeBad;
    ASSERT_NO_THROW(LoadArchive(extractor, dir / "z.zip"));
    EXPECT_EQ(EntryNames(extractor.Entries()), (std::vector<std::string>{"a"}));
  }
}

// A byte that starts the signature but is not followed by the rest of it
// ("P" before "PK\3\4") must not make the scan miss the header after it.
TEST(MadeArchives, RebuildFindsAHeaderRightAfterAPartialSignature) {
  ScratchDir dir;
  WriteFile(dir / "p.zip", "P" + LocalHeader({.compressed = 5, .uncompressed = 5}) + "alpha");
  zip::TZipExtractor extractor;
  extractor.IncompleteZipMode = zip::izAssumeBad;
  LoadArchive(extractor, dir / "p.zip");
  ASSERT_EQ(EntryNames(extractor.Entries()), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(extractor.Entries()->Entry(0)->LocalOffset(), 1);
}

// A self-extractor: a program in front of the archive whose offsets were
// not adjusted, so the central directory is not where the end record says.
TEST(MadeArchives, SelfExtractorIsRebuiltFromLocalHeadersAfterItsProgram) {
  ScratchDir dir;
  MakeFiles(dir);
  // The program part holds something that looks like a local header.
  Bytes decoy;
  decoy.U32(zip::layout::kLocalHeaderSignature).U16(20).U16(0).U16(0).U32(0).U32(0).U32(0).U32(0).U16(5).U16(0);
  decoy.Raw("decoy");
  std::string program = std::string(100, 'M') + decoy.Str() + std::string(15000, '\0');
  WriteFile(dir / "program", program);
  RunOrFail("cd in && zip -q ../inner.zip a.txt sub/b.txt && cat ../program ../inner.zip > ../setup.EXE && "
            "cp ../setup.EXE ../setup.zip",
            dir.Path());

  zip::TZipExtractor exe;
  LoadArchive(exe, dir / "setup.EXE");
  EXPECT_TRUE(exe.Rebuilt);
  EXPECT_EQ(Sorted(ListEntries(exe.Entries())), PythonListing(dir / "inner.zip"));
  // Central data whose offsets do not match the scanned ones is dropped.
  EXPECT_EQ(exe.Entries()->Entry(0)->VersionMadeBy, 0);

  // The same bytes under another extension are scanned from the start,
  // where the decoy stops the scan one entry short of the two declared: the
  // directory is then read where its size says it ends, every offset
  // shifted by the program in front.
  zip::TZipExtractor zipNamed;
  LoadArchive(zipNamed, dir / "setup.zip");
  EXPECT_FALSE(zipNamed.Rebuilt);
  EXPECT_EQ(Sorted(ListEntries(zipNamed.Entries())), PythonListing(dir / "inner.zip"));
  EXPECT_EQ(zipNamed.Entries()->Entry(0)->LocalOffset(), static_cast<int64_t>(program.size()));
}

// The directory file: the central directory and end record of an archive
// whose own copy is missing.
TEST(MadeArchives, DirectoryFileStandsInForAMissingDirectory) {
  ScratchDir dir;
  RunPythonOrFail(
      "import zipfile\n"
      "with zipfile.ZipFile('full.zip', 'w') as z:\n"
      "    z.comment = b'archive note'\n"
      "    for name, comment in (('one', b'first'), ('two', b'')):\n"
      "        i = zipfile.ZipInfo(name)\n"
      "        i.comment = comment\n"
      "        z.writestr(i, name * 100)\n"
      "data = open('full.zip', 'rb').read()\n"
      "at = data.find(b'PK\\x01\\x02')\n"
      "open('part.zip', 'wb').write(data[:at])\n"
      "open('part.zfc', 'wb').write(data[at:])\n",
      dir.Path());
  zip::TZipExtractor extractor;
  LoadArchive(extractor, dir / "part.zip");
  EXPECT_FALSE(extractor.Rebuilt);
  EXPECT_EQ(extractor.CurrentPart, 0);
  EXPECT_EQ(ListEntries(extractor.Entries()), PythonListing(dir / "full.zip"));
  // Comments come from the directory file, where the offsets point.
  EXPECT_EQ(extractor.LoadEntryComment(0), "first");
  EXPECT_EQ(extractor.LoadEntryComment(1), "");
  EXPECT_EQ(extractor.LoadArchiveComment(), "archive note");
  // Local offsets refer to the archive.
  zip::TZipExtractor whole;
  LoadArchive(whole, dir / "full.zip");
  EXPECT_EQ(extractor.Entries()->Entry(1)->LocalOffset(), whole.Entries()->Entry(1)->LocalOffset());
}

}  // namespace
