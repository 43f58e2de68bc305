// Archives as other tools write them, each the smallest that once went
// wrong here: made in the test by a real archiver or by hand (patched where
// no archiver goes), run through zip-extract, and, where the peers agree on
// what the archive holds, through Info-ZIP unzip, bsdtar, 7-Zip and
// Python's zipfile, whose trees must be the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/extract/extract_support.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"
#include "tests/zip_extract/tool_run.h"

namespace extract_test {
namespace {

using namespace testing_support;
using zip_extract_test::ToolRun;
using zip_extract_test::ZipExtract;
using zip_extract_test::ZipExtractOnTerminal;
namespace fs = std::filesystem;

// These are the peers that can be checked against zip-extract; each row lists the ones that
// extract the same tree.
enum class Peer { kUnzip, kBsdtar, k7zz, kPython };

const char* PeerName(Peer peer) {
  switch (peer) {
    case Peer::kUnzip:
      return "unzip";
    case Peer::kBsdtar:
      return "bsdtar";
    case Peer::k7zz:
      return "7zz";
    case Peer::kPython:
      return "python zipfile";
  }
  // The switch covers every enumerator, so "?" is returned only for a value outside them.
  return "?";
}

// Extracts archive into out with a peer; its exit status is not looked at
// (unzip warns about what it repairs), only the tree it leaves.
void ExtractWithPeer(Peer peer, const std::string& archive, const std::string& out) {
  // Creating out first gives each peer an existing destination, and gives TreeOf a root to read
  // even when a peer extracts nothing.
  fs::create_directories(out);
  switch (peer) {
    case Peer::kUnzip:
      // -qq -o keep unzip quiet and overwriting without asking. With stdin from /dev/null, any
      // prompt it still makes reads end of file instead of waiting. LC_ALL=C.UTF-8 sets a UTF-8
      // locale for the names.
      RunCommand("LC_ALL=C.UTF-8 unzip -qq -o " + ShellQuote(archive) + " -d " + ShellQuote(out) + " </dev/null");
      break;
    case Peer::kBsdtar:
      RunCommand("LC_ALL=C.UTF-8 bsdtar -xf " + ShellQuote(archive) + " -C " + ShellQuote(out));
      break;
    case Peer::k7zz:
      // x keeps full paths, -y answers yes to every query, and -bso0 -bsp0 silence standard output
      // and progress.
      RunCommand("7zz x -y -bso0 -bsp0 -o" + ShellQuote(out) + " " + ShellQuote(archive) + " </dev/null");
      break;
    case Peer::kPython:
      // The script gets the archive as sys.argv[1] and the destination as sys.argv[2], each quoted
      // for the shell.
      RunCommand("/usr/bin/python3 -c " +
                 ShellQuote("import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])") + " " +
                 ShellQuote(archive) + " " + ShellQuote(out));
      break;
  }
}

// What a tree holds: each file's content, "<dir>" for each directory.
using Tree = std::map<std::string, std::string>;

Tree TreeOf(const std::string& root) {
  Tree tree;
  // A root that does not exist gives an empty tree, so rows that expect nothing compare equal to
  // {} whether or not out was created.
  if (!fs::exists(root)) return tree;
  // The times and permission bits from ReadTree are dropped here; only names, contents and which
  // entries are directories are compared.
  for (const auto& [path, item] : ReadTree(root)) tree[path] = item.directory ? "<dir>" : item.content;
  return tree;
}

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each newline, so "a\nb\n" gives {"a", "b"}, and an empty standard error gives an
  // empty list, which matches rows with no messages.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An archive made in dir; returns its path.
using Maker = std::function<std::string(const ScratchDir&)>;

Maker Written(std::string bytes) {
  // The bytes are captured by value, so the Maker still holds them when a test calls it later.
  return [bytes](const ScratchDir& dir) {
    WriteFile(dir / "t.zip", bytes);
    return dir / "t.zip";
  };
}

// Runs shell commands in dir that leave t.zip there.
Maker Made(std::string commands) {
  return [commands](const ScratchDir& dir) {
    RunOrFail(commands, dir.Path());
    return dir / "t.zip";
  };
}

// Runs a Python script in dir that leaves t.zip there.
Maker MadeByPython(std::string script) {
  return [script](const ScratchDir& dir) {
    RunPythonOrFail(script, dir.Path());
    return dir / "t.zip";
  };
}

// "a" deflated, and two central headers on its one local header, under the
// names "a" and "b" (CPython's test of a full overlap).
std::string TwoNamesOnOneLocalHeader() {
  // Both central headers copy the same method, CRC and sizes from a, and only the name differs, so
  // both describe the one local header and its data.
  const std::string content(1033, 'x');
  const std::string data = Deflate(content);
  CentralFields a{.method = 8,
                  .crc = Crc32(content),
                  .compressed = static_cast<uint32_t>(data.size()),
                  .uncompressed = static_cast<uint32_t>(content.size()),
                  .name = "a"};
  CentralFields b = a;
  b.name = "b";
  std::string local =
      LocalHeader({.method = 8, .crc = a.crc, .compressed = a.compressed, .uncompressed = a.uncompressed, .name = "a"}) +
      data;
  std::string central = CentralHeader(a) + CentralHeader(b);
  // The end record declares two entries, the directory's size, and the directory's offset directly
  // after the local header and its data.
  return local + central + EndRecord(2, central.size(), local.size());
}

// WinZip's AES extra field: version AE-2, vendor "AE", AES-256, deflated.
const std::string kAesExtra = ExtraBlock(0x9901, std::string("\x02\x00" "AE\x03\x08\x00", 7));

// One central header read where the end record says only one remains:
// the count a writer without Zip64 cuts to 16 bits (65,537 entries give 1).
std::string CountCutTo16Bits() {
  std::string archive = BuildArchive({{.name = "one", .content = "1"}, {.name = "two", .content = "2"},
                                      {.name = "three", .content = "3"}});
  // An end record with no comment is 22 bytes long, so it starts 22 bytes before the end of the
  // archive. Both counts are below 256, so writing only their low bytes is enough.
  const size_t end = archive.size() - 22;
  archive[end + 8] = 1;   // entries on this disk
  archive[end + 10] = 1;  // entries in all
  return archive;
}

// A Unicode Path field standing for the stored name "na_ve.txt".
std::string UnicodePathArchive() {
  const std::string stored = "na_ve.txt";
  // The field is a version byte of 1, the CRC-32 of the stored name, and then the UTF-8 name. The
  // expected trees use the field's name rather than the stored one.
  const std::string field = std::string(1, '\x01') + Bytes().U32(Crc32(stored)).Str() + "na\xC3\xAFve.txt";
  return BuildArchive({{.name = stored, .content = "unicode path", .extra = ExtraBlock(0x7075, field)}});
}

// A JDK module: "JM", a version, then a ZIP whose offsets count from after
// them, its entries with data descriptors.
const char* kJmod = "mkdir in && cd in && printf 'hello\\n' > a.txt && printf 'world\\n' > b.txt && "
                    "zip -q -fd ../dd.zip a.txt b.txt && cd .. && (printf 'JM\\1\\0'; cat dd.zip) > t.zip";

// Each row is one case: how to make the archive, and what zip-extract must leave behind, print and
// return.
struct Row {
  std::string what;
  Maker archive;
  Tree files;                           // what DESTDIR holds afterwards
  std::vector<std::string> messages{};  // zip-extract's standard error, line by line
  std::string out{};                    // its standard output
  int exitCode = 0;
  // Empty by default, so such a row checks zip-extract alone.
  std::vector<Peer> peers{};            // the peers that extract the same tree
  std::string options{};
  // Each thread count reruns zip-extract in a fresh directory; most rows use one thread only.
  std::vector<int> threads{1};
};

std::vector<Row> Rows() {
  // This is the reason shared by every "skipped" message in the rows below.
  const std::string bad = "the file cannot be created there, or would lie outside the destination";
  // Rows with exit code 2 expect an empty tree, one error line and no standard output. Rows with 1
  // expect the entries that could be extracted, one line per entry turned away, and a count such
  // as "2 of 3 entries extracted". In the dupdir row, a/b/c cannot be created because a/b is
  // already a file.
  return {
      {.what = "Info-ZIP zip -fd -fz: a directory offset of 0xFFFFFFFF and no Zip64 end record",
       .archive = Made("mkdir d && printf 'hello\\n' > a.txt && printf 'world\\n' > b.txt && "
                       "zip -q -fd -fz t.zip d a.txt b.txt"),
       .files = {{"d", "<dir>"}, {"a.txt", "hello\n"}, {"b.txt", "world\n"}},
       .out = "3 of 3 entries extracted\n"},
      {.what = "a count cut to 16 bits: every header within the directory's size is read",
       .archive = Written(CountCutTo16Bits()),
       .files = {{"one", "1"}, {"two", "2"}, {"three", "3"}},
       .out = "3 of 3 entries extracted\n",
       .peers = {Peer::kPython}},
      {.what = "a JDK module: a prefix and data descriptors",
       .archive = Made(kJmod),
       .files = {{"a.txt", "hello\n"}, {"b.txt", "world\n"}},
       .out = "2 of 2 entries extracted\n",
       .peers = {Peer::kUnzip, Peer::kBsdtar, Peer::kPython}},
      {.what = "a JDK module whose directory cannot be read: the entries missing are said",
       .archive = Made(std::string(kJmod) + " && /usr/bin/python3 -c \"d = bytearray(open('t.zip', 'rb').read()); "
                                            "d[d.find(b'PK\\\\x01\\\\x02') + 3] = 0; open('t.zip', 'wb').write(d)\""),
       .files = {},
       .messages = {"zip-extract: Not a valid zip file! Its directory declares 2 entries, 1 were found"},
       .exitCode = 2},
      {.what = "two names on one local header",
       .archive = Written(TwoNamesOnOneLocalHeader()),
       .files = {},
       .messages = {"zip-extract: Invalid zip file with overlapped components (possible zip bomb)"},
       .exitCode = 2},
      {.what = "UTF-8 flagged names, with characters GBK cannot hold",
       .archive = Written(BuildArchive({{.name = "na\xC3\xAFve.txt", .content = "latin", .flags = 0x0800},
                                      {.name = "\xED\x95\x9C\xEA\xB8\x80.txt", .content = "korean", .flags = 0x0800},
                                      {.name = "\xE4\xB8\xAD\xE6\x96\x87/\xF0\x9F\x98\x80", .content = "emoji",
                                       .flags = 0x0800}})),
       .files = {{"na\xC3\xAFve.txt", "latin"},
                 {"\xED\x95\x9C\xEA\xB8\x80.txt", "korean"},
                 {"\xE4\xB8\xAD\xE6\x96\x87", "<dir>"},
                 {"\xE4\xB8\xAD\xE6\x96\x87/\xF0\x9F\x98\x80", "emoji"}},
       .out = "3 of 3 entries extracted\n",
       .peers = {Peer::kBsdtar, Peer::k7zz, Peer::kPython}},
      {.what = "an entry comment that ends in PK\\6\\7 and 16 bytes, right before the end record",
       .archive = MadeByPython("import zipfile\n"
                               "with zipfile.ZipFile('t.zip', 'w') as z:\n"
                               "    i = zipfile.ZipInfo('a.txt')\n"
                               "    # disk 0 of 1, and an offset where no Zip64 end record starts\n"
                               "    i.comment = b'PK\\x06\\x07' + bytes(4) + (0).to_bytes(8, 'little') + bytes([1, 0, 0, 0])\n"
                               "    z.writestr(i, 'alpha')\n"),
       .files = {{"a.txt", "alpha"}},
       .out = "1 of 1 entries extracted\n",
       .peers = {Peer::kBsdtar, Peer::kPython}},  // unzip takes any locator for one
      {.what = "AES with the right password, and PKWARE's strong encryption",
       .archive = Written(BuildArchive({{.name = "aes.txt", .content = "secret", .method = 99, .flags = 0x0001,
                                       .crc = 0, .data = std::string(28, 'A'), .extra = kAesExtra},
                                      {.name = "strong.bin", .content = "secret", .method = 8, .flags = 0x0041,
                                       .data = std::string(40, 'S')},
                                      {.name = "plain.txt", .content = "plain"}})),
       .files = {{"plain.txt", "plain"}},
       .messages = {"zip-extract: aes.txt: method 99 (AES) is not supported",
                    "zip-extract: strong.bin: strong encryption is not supported"},
       .out = "1 of 3 entries extracted\n",
       .exitCode = 1,
       .options = "-p right"},
      {.what = "methods the engine does not decode",
       .archive = Written(BuildArchive({{.name = "m12.bin", .content = "x", .method = 12, .data = "BZh9"},
                                      {.name = "m14.bin", .content = "x", .method = 14, .data = "lzma"},
                                      {.name = "m98.bin", .content = "x", .method = 98, .data = "ppmd"},
                                      {.name = "m9.bin", .content = "x", .method = 9, .data = "d64"},
                                      {.name = "m42.bin", .content = "x", .method = 42, .data = "?"},
                                      {.name = "ok.txt", .content = "ok", .method = 8}})),
       .files = {{"ok.txt", "ok"}},
       .messages = {"zip-extract: m12.bin: method 12 (BZip2) is not supported",
                    "zip-extract: m14.bin: method 14 (LZMA) is not supported",
                    "zip-extract: m98.bin: method 98 (PPMd) is not supported",
                    "zip-extract: m9.bin: method 9 (Deflate64) is not supported",
                    "zip-extract: m42.bin: method 42 is not supported"},
       .out = "1 of 6 entries extracted\n",
       .exitCode = 1},
      {.what = "a file, a folder entry of its name and a file in it (Go's dupdir.zip)",
       .archive = Written(BuildArchive({{.name = "a/b", .content = "file b"},
                                      {.name = "a/b/"},
                                      {.name = "a/b/c", .content = "file c"}})),
       .files = {{"a", "<dir>"}, {"a/b", "file b"}},
       .messages = {"zip-extract: skipped out/a/b/c: " + bad},
       .out = "2 of 3 entries extracted\n",
       .exitCode = 1,
       .peers = {Peer::kUnzip},
       .threads = {1, 2, 8}},
      {.what = "colons in names",
       .archive = Written(BuildArchive({{.name = "a.txt", .content = "plain"},
                                      {.name = "c:a.txt", .content = "colon"},
                                      {.name = "logs/run-10:15:30.txt", .content = "log"},
                                      {.name = "mid:dle/x.txt", .content = "in a folder with a colon"}})),
       .files = {{"a.txt", "plain"},
                 {"c:a.txt", "colon"},
                 {"logs", "<dir>"},
                 {"logs/run-10:15:30.txt", "log"},
                 {"mid:dle", "<dir>"},
                 {"mid:dle/x.txt", "in a folder with a colon"}},
       .out = "4 of 4 entries extracted\n",
       .peers = {Peer::kUnzip, Peer::kPython}},  // bsdtar takes c: for a drive
      {.what = "a drive or root put under the destination onto another entry's name",
       .archive = Written(BuildArchive({{.name = "x/y.txt", .content = "relative"},
                                      {.name = "C:\\x\\y.txt", .content = "drive"},
                                      {.name = "/x/y.txt", .content = "root"},
                                      {.name = "D:/x/z.txt", .content = "alone"}})),
       .files = {{"x", "<dir>"}, {"x/y.txt", "relative"}, {"x/z.txt", "alone"}},
       .messages = {"zip-extract: skipped C:/x/y.txt: " + bad, "zip-extract: skipped /x/y.txt: " + bad},
       .out = "2 of 4 entries extracted\n",
       .exitCode = 1},
      {.what = "Debian's zip: UTF-8 names without the flag",
       .archive = Made("mkdir -p 'docs/\xE6\x96\xB0\xE7\x9B\xAE\xE5\xBD\x95' && printf blob > "
                       "'docs/\xE6\x96\xB0\xE7\x9B\xAE\xE5\xBD\x95/blob.bin' && LC_ALL=C.UTF-8 zip -q -r t.zip docs"),
       .files = {{"docs", "<dir>"},
                 {"docs/\xE6\x96\xB0\xE7\x9B\xAE\xE5\xBD\x95", "<dir>"},
                 {"docs/\xE6\x96\xB0\xE7\x9B\xAE\xE5\xBD\x95/blob.bin", "blob"}},
       .out = "3 of 3 entries extracted\n",
       .peers = {Peer::kUnzip, Peer::kBsdtar}},
      {.what = "macOS: a UTF-8 name without the flag; Windows: a GBK one",
       .archive = Written(BuildArchive({{.name = "na\xC3\xAFve.txt", .content = "mac", .madeBy = 0x1314},
                                      {.name = "\xCA\xFD\xBE\xDD.txt", .content = "windows"}})),
       .files = {{"na\xC3\xAFve.txt", "mac"}, {"\xE6\x95\xB0\xE6\x8D\xAE.txt", "windows"}},
       .out = "2 of 2 entries extracted\n"},
      {.what = "Info-ZIP's Unicode Path field",
       .archive = Written(UnicodePathArchive()),
       .files = {{"na\xC3\xAFve.txt", "unicode path"}},
       .out = "1 of 1 entries extracted\n",
       .peers = {Peer::kUnzip, Peer::kBsdtar, Peer::k7zz}},
  };
}

TEST(ForeignArchives, ExtractAsTheirMakersMeantOrFailSayingWhy) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    ScratchDir made;
    // Each row's archive is made once in its own directory and is then used by every thread count
    // and every peer.
    const std::string archive = row.archive(made);
    for (int threads : row.threads) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      ScratchDir dir;
      // The row's options come first, then --threads, the archive and out. out is named relative
      // to dir, which is why the tree is read from dir / "out". stdin from /dev/null keeps a
      // prompt from waiting.
      ToolRun run = ZipExtract(row.options + " --threads " + std::to_string(threads) + " " + ShellQuote(archive) +
                                   " out </dev/null",
                               dir);
      // err is printed on a mismatch to show what zip-extract said.
      EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
      EXPECT_EQ(Lines(run.err), row.messages);
      EXPECT_EQ(run.out, row.out);
      EXPECT_EQ(TreeOf(dir / "out"), row.files);
    }
    // Peers are judged only by the tree they leave, not by their messages or exit status.
    for (Peer peer : row.peers) {
      SCOPED_TRACE(PeerName(peer));
      ScratchDir dir;
      ExtractWithPeer(peer, archive, dir / "out");
      EXPECT_EQ(TreeOf(dir / "out"), row.files);
    }
  }
}

// Entries the engine cannot decrypt are turned away without a question:
// on a terminal, no password is asked for an AES entry.
TEST(ForeignArchives, NoPasswordIsAskedForWhatNoPasswordOpens) {
  ScratchDir dir;
  // This is the same AES entry as in the table's row, here alone in the archive.
  WriteFile(dir / "aes.zip", BuildArchive({{.name = "aes.txt", .content = "secret", .method = 99, .flags = 0x0001,
                                            .crc = 0, .data = std::string(28, 'A'), .extra = kAesExtra}}));
  // Two answers are typed on the terminal in case a prompt appears; any prompt would show up in
  // run.out.
  ToolRun run = ZipExtractOnTerminal("aes.zip out", "right\nright\n", dir);
  // "assword" matches both "Password" and "password".
  EXPECT_EQ(run.out.find("assword"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("zip-extract: aes.txt: method 99 (AES) is not supported"), std::string::npos) << run.out;
  // The status is 1, the same as in the row where the AES entry is turned away under -p.
  EXPECT_EQ(run.exitCode, 1);
}

}  // namespace
}  // namespace extract_test
