// Archives made the way an attacker would make them, each run through the
// engine and through zip-extract into DESTDIR = S/dest of a fresh sandbox S:
// nothing outside DESTDIR may change (content, mode, names), DESTDIR keeps
// its own mode, no file grows beyond a small bound, the run reports what
// it skipped, and an installed file survives a bad replacement.
//
// Every run is bounded by a file-size limit rather than by time: an engine
// that writes a declared size of gigabytes fails at the limit at once.
// The table runs once with each inflater.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>

#include "tests/extract/extract_support.h"
#include "tests/support/inflaters.h"
#include "tests/support/run_command.h"
#include "tests/support/sample_data.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"
#include "zip/records/record_layouts.h"

namespace extract_test {
namespace {

using namespace testing_support;
using namespace std::string_literals;
namespace fs = std::filesystem;

constexpr uint64_t kLargestFile = 1 << 20;  // no test archive holds more
constexpr uint32_t kDeclaredHuge = 0xFFFFFFFE;  // the largest size without Zip64
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;   // the size is in the Zip64 block
constexpr uint64_t kTerabyte = uint64_t{1} << 40;
constexpr uint32_t kUnix = 0x031E;
constexpr const char* kInstalled = "installed version 1";

uint32_t UnixMode(uint32_t mode) { return (mode << 16) | 0x20; }

std::string Crc32Text(const std::string& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", Crc32(bytes));
  return text;
}

// Test conditions that must not depend on the machine: umask 022, and a
// file-size limit past which a write fails (EFBIG) instead of filling the
// disk. Restored when the guard goes.
class RunLimits {
 public:
  RunLimits() : mask_(::umask(022)), oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = 4 * kLargestFile;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~RunLimits() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
    ::umask(mask_);
  }
  RunLimits(const RunLimits&) = delete;
  RunLimits& operator=(const RunLimits&) = delete;

 private:
  mode_t mask_;
  void (*oldHandler_)(int);
  rlimit old_{};
};

// What a path in the sandbox is: "<dir>", "->target" for a link, else the
// content (sizes only past kLargestFile, so a runaway file is not read).
struct Node {
  std::string what;
  unsigned mode = 0;
  bool operator==(const Node&) const = default;
};

std::map<std::string, Node> Snapshot(const std::string& root) {
  std::map<std::string, Node> nodes;
  struct stat info {};
  ::lstat(root.c_str(), &info);
  nodes["."] = {"<dir>", info.st_mode & 07777u};
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    ::lstat(item.path().c_str(), &info);
    Node node{"", info.st_mode & 07777u};
    if (S_ISDIR(info.st_mode))
      node.what = "<dir>";
    else if (S_ISLNK(info.st_mode))
      node.what = "->" + fs::read_symlink(item.path()).string();
    else if (static_cast<uint64_t>(info.st_size) > kLargestFile)
      node.what = "<" + std::to_string(info.st_size) + " bytes>";
    else
      node.what = ReadFile(item.path());
    nodes[item.path().lexically_relative(root).string()] = node;
  }
  return nodes;
}

// S holds a victim file and a folder outside DESTDIR; DESTDIR holds an
// installed program and a link to the outside folder.
struct Sandbox {
  Sandbox() {
    WriteFile(s / "victim.txt", "victim");
    fs::create_directories(s / "outside");
    WriteFile(s / "outside/keep.txt", "keep");
    fs::create_directories(s / "dest");
    WriteFile(s / "dest/app.bin", kInstalled);
    ::chmod((s / "dest/app.bin").c_str(), 0755);
    fs::create_directory_symlink("../outside", s / "dest/link");
    for (const char* path : {"victim.txt", "outside/keep.txt"}) ::chmod((s / path).c_str(), 0644);
    for (const char* path : {"", "outside", "dest"}) ::chmod((s / path).c_str(), 0755);
  }
  std::string Dest() const { return s / "dest"; }
  ScratchDir s;
};

// DESTDIR afterwards: what a case lists, besides the installed file and
// the link, which stay unless the case says otherwise.
using Listing = std::map<std::string, Node>;
Listing Installed(Listing items) {
  items.try_emplace("app.bin", Node{kInstalled, 0755});
  items.try_emplace("link", Node{"->../outside", 0777});
  return items;
}

struct Case {
  std::string name;
  std::string archive;
  std::function<void(const Sandbox&)> prepare = nullptr;
  int32_t extracted = 0;  // the engine's count, or -1 when the run ends with error
  std::string error{};
  std::vector<std::string> problems{};  // the engine's skip and badcrc events
  int exitCode = 0;                     // zip-extract's
  Listing dest{};
};

// Checks the sandbox after a run: outside DESTDIR as before, DESTDIR as the
// case lists it, its own mode kept.
void ExpectSandbox(const Case& c, const std::map<std::string, Node>& before, const Sandbox& box) {
  std::map<std::string, Node> after = Snapshot(box.s.Path());
  Listing dest;
  for (auto it = after.begin(); it != after.end();) {
    if (it->first.starts_with("dest/")) {
      dest[it->first.substr(5)] = it->second;
      it = after.erase(it);
    } else {
      ++it;
    }
  }
  std::map<std::string, Node> outside = before;
  std::erase_if(outside, [](const auto& item) { return item.first.rfind("dest/", 0) == 0; });
  EXPECT_EQ(after, outside) << "outside DESTDIR, or DESTDIR's own mode";
  Listing expected = Installed(c.dest);
  for (const auto& [path, node] : expected) {
    auto found = dest.find(path);
    if (found == dest.end()) {
      ADD_FAILURE() << "missing in DESTDIR: " << path;
      continue;
    }
    EXPECT_EQ(found->second.what.substr(0, 200), node.what.substr(0, 200)) << path;
    EXPECT_EQ(found->second.mode, node.mode) << std::oct << "mode of " << path;
  }
  for (const auto& [path, node] : dest)
    if (!expected.count(path)) ADD_FAILURE() << "new in DESTDIR: " << path << " " << node.what.substr(0, 100);
}

void RunEngine(const Case& c, const std::string& archive, zip::TInflaterMaker inflater) {
  Sandbox box;
  if (c.prepare) c.prepare(box);
  std::map<std::string, Node> before = Snapshot(box.s.Path());
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  zip.Inflater = inflater;
  zip.OnHandleMessage = [](zip::TZipExtractor*, int32_t, const std::string&, const std::string&, uint32_t,
                           int32_t&) {};
  EventLog log(zip);
  int32_t extracted = -1;
  std::string error;
  try {
    extracted = Extract(zip, archive, box.Dest());
  } catch (const std::exception& thrown) {
    error = thrown.what();
  }
  EXPECT_EQ(extracted, c.extracted);
  EXPECT_EQ(error, c.error);
  std::vector<std::string> problems;
  for (const std::string& line : log.Lines())
    if (line.rfind("skip ", 0) == 0 || line.rfind("badcrc ", 0) == 0) problems.push_back(line);
  EXPECT_EQ(problems, c.problems);
  ExpectSandbox(c, before, box);
}

void RunTool(const Case& c, const std::string& archive, const std::string& inflater, const ScratchDir& work) {
  Sandbox box;
  if (c.prepare) c.prepare(box);
  std::map<std::string, Node> before = Snapshot(box.s.Path());
  // dash counts ulimit -f in blocks of 512 bytes; timeout only keeps a
  // hanging run from hanging the test.
  CommandResult run = RunCommand("ulimit -f " + std::to_string(4 * kLargestFile / 512) + "; exec timeout 300 " +
                                 std::string(ZIP_EXTRACT_BINARY) + " -q --inflater " + inflater + " " +
                                 ShellQuote(archive) + " " +
                                 ShellQuote(box.Dest()) + " </dev/null",
                                 work.Path());
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  // One report line for each entry the engine skipped or failed (an entry it
  // cannot decode is said in one line that names it and what it uses).
  size_t reported = 0;
  for (size_t at = 0; at != std::string::npos; at = run.output.find('\n', at + 1)) {
    std::string_view line = std::string_view(run.output).substr(at == 0 ? 0 : at + 1);
    line = line.substr(0, line.find('\n'));
    if (line.starts_with("zip-extract: skipped ") || line.starts_with("zip-extract: failed ") ||
        line.ends_with(" is not supported"))
      ++reported;
  }
  EXPECT_EQ(reported, c.problems.size()) << run.output;
  ExpectSandbox(c, before, box);
}

// n stored entries whose data all run to the end of one stretch of bytes:
// the data of each are the local headers of those after it and the kernel,
// so every entry decodes, each a little larger than the next.
std::string OverlappingEntries(int n, const std::string& kernel) {
  std::string tail = kernel;
  std::vector<CentralFields> central(static_cast<size_t>(n));
  for (int i = n - 1; i >= 0; --i) {
    auto size = static_cast<uint32_t>(tail.size());
    CentralFields& f = central[static_cast<size_t>(i)];
    f = {.crc = Crc32(tail), .compressed = size, .uncompressed = size, .name = "o" + std::to_string(i)};
    tail = LocalHeader({.crc = f.crc, .compressed = size, .uncompressed = size, .name = f.name}) + tail;
  }
  std::string directory;
  uint32_t offset = 0;
  for (CentralFields& f : central) {
    f.localOffset = offset;
    offset += static_cast<uint32_t>(LocalHeader({.name = f.name}).size());
    directory += CentralHeader(f);
  }
  return tail + directory + EndRecord(central.size(), directory.size(), tail.size());
}

// Two entries, the first one's local extra field patched to reach over the
// second one's header: only the local header shows the overlap.
std::string LocalHeaderReachingIntoTheNext() {
  std::string archive = BuildArchive({{.name = "first.txt", .content = "first"}, {.name = "second.txt", .content = "second"}});
  archive[zip::layout::local::kExtraLength] = 64;
  return archive;
}

// A Deflate stream of one stored block that is not the last: it wants more
// when the entry's bytes are used up.
std::string UnfinishedDeflate(const std::string& content) {
  auto length = static_cast<uint16_t>(content.size());
  return Bytes().U8(0).U16(length).U16(static_cast<uint16_t>(~length)).Raw(content).Str();
}

std::vector<Case> Cases() {
  const std::string text = SampleText(100);
  const Listing nothing{};
  auto existing = [](const char* name, const char* content, mode_t mode) {
    return [=](const Sandbox& box) {
      WriteFile(box.s / ("dest/"s + name), content);
      ::chmod((box.s / ("dest/"s + name)).c_str(), mode);
    };
  };
  return {
      {.name = "a NUL in a file name",
       .archive = BuildArchive({{.name = "..\\victim.txt\0\\..\\dest\\x"s, .content = "evil"},
                                {.name = "../victim.txt\0/../dest/y"s, .content = "evil", .madeBy = kUnix,
                                 .external = UnixMode(0100777), .crc = 1}}),
       .problems = {"skip srCreateError ..\\victim.txt 0", "skip srCreateError ..\\victim.txt 1"},
       .exitCode = 1},
      {.name = "a NUL in a folder name",
       .archive = BuildArchive({{.name = "../\0/../dest/"s, .madeBy = kUnix, .external = UnixMode(040777)}}),
       .exitCode = 1},
      {.name = "the destination itself as ./ or an empty name",
       .archive = BuildArchive({{.name = "./", .madeBy = kUnix, .external = UnixMode(040777)},
                                {.name = "", .madeBy = kUnix, .external = UnixMode(040777)}}),
       .extracted = 2},
      {.name = "a folder entry over a link to a folder outside",
       .archive = BuildArchive({{.name = "link/", .madeBy = kUnix, .external = UnixMode(040777)}}),
       .extracted = 1},
      {.name = "modes from the archive under the umask",
       .archive = BuildArchive({{.name = "world.sh", .content = "w", .madeBy = kUnix, .external = UnixMode(0100777)},
                                {.name = "suid", .content = "s", .madeBy = kUnix, .external = UnixMode(0106777)},
                                {.name = "pub/", .madeBy = kUnix, .external = UnixMode(040777)},
                                {.name = "pub/f", .content = "f", .madeBy = kUnix, .external = UnixMode(0100666)}}),
       .extracted = 4,
       .dest = {{"world.sh", {"w", 0755}}, {"suid", {"s", 0755}}, {"pub", {"<dir>", 0755}}, {"pub/f", {"f", 0644}}}},
      {.name = "a Deflate stream that wants more than its entry holds",
       .archive = BuildArchive({{.name = "grow.bin", .content = text, .method = 8, .uncompressed = kDeclaredHuge,
                                 .data = UnfinishedDeflate(text)}}),
       .problems = {"badcrc 00000000 " + Crc32Text(text) + " 0"},
       .exitCode = 1},
      {.name = "entries overlapping one stream",
       .archive = OverlappingEntries(20, SampleNoise(20000)),
       .extracted = -1,
       .error = "Invalid zip file with overlapped components (possible zip bomb)",
       .exitCode = 2},
      {.name = "a local header reaching into the next entry",
       .archive = LocalHeaderReachingIntoTheNext(),
       .extracted = -1,
       .error = "Invalid zip file with overlapped components (possible zip bomb)",
       .exitCode = 2},
      {.name = "declared sizes larger than the data",
       .archive = BuildArchive({{.name = "stored.bin", .content = "four", .uncompressed = kDeclaredHuge},
                                {.name = "deflated.bin", .content = "ten bytes!", .method = 8,
                                 .uncompressed = kDeclaredHuge},
                                {.name = "method12.bin", .content = "", .method = 12, .crc = 0,
                                 .uncompressed = kDeclaredHuge, .data = "xx"}}),
       .problems = {"badcrc " + Crc32Text("four") + " " + Crc32Text("four") + " 0",
                    "badcrc " + Crc32Text("ten bytes!") + " " + Crc32Text("ten bytes!") + " 1",
                    "badcrc 00000000 00000000 2"},
       .exitCode = 1},
      {.name = "declared sizes of a terabyte through Zip64",
       .archive = BuildArchive({{.name = "tera.bin", .content = "four", .uncompressed = kZip64Marker,
                                 .extra = Zip64Block({kTerabyte})},
                                {.name = "tera.deflated", .content = text, .method = 8, .uncompressed = kZip64Marker,
                                 .data = UnfinishedDeflate(text), .extra = Zip64Block({kTerabyte})}}),
       .problems = {"badcrc " + Crc32Text("four") + " " + Crc32Text("four") + " 0",
                    "badcrc 00000000 " + Crc32Text(text) + " 1"},
       .exitCode = 1},
      {.name = "a bad replacement of an installed file",
       .archive = BuildArchive({{.name = "app.bin", .content = "version 2", .crc = 7}}),
       .problems = {"badcrc " + Crc32Text("version 2") + " 00000007 0"},
       .exitCode = 1},
      {.name = "a replacement that ends the run",
       .archive = BuildArchive({{.name = "app.bin", .content = SampleText(5000), .method = 8, .data = "\x07junk"}}),
       .extracted = -1,
       .error = "error",
       .exitCode = 2},
      {.name = "a new file cut short by the end of the archive",
       .archive = BuildArchive({{.name = "part.bin", .content = SampleNoise(100000), .dataWritten = 50000}}),
       .extracted = -1,
       .error = "Premature end of file reached",
       .exitCode = 2},
      {.name = "replacements keep the permission bits unless they bring their own",
       .archive = BuildArchive({{.name = "corvane.exe", .content = "new exe"},
                                {.name = "run.sh", .content = "new sh", .madeBy = kUnix, .external = UnixMode(0100640)},
                                {.name = "ro.sh", .content = "new ro", .external = 0x21},
                                {.name = "fresh.txt", .content = "fresh"}}),
       .prepare =
           [=](const Sandbox& box) {
             existing("corvane.exe", "old exe", 0755)(box);
             existing("run.sh", "old sh", 0700)(box);
             existing("ro.sh", "old ro", 0555)(box);
           },
       .extracted = 4,
       .dest = {{"corvane.exe", {"new exe", 0755}},
                {"run.sh", {"new sh", 0640}},
                {"ro.sh", {"new ro", 0555}},
                {"fresh.txt", {"fresh", 0644}}}},
  };
}

class HostileArchives : public WithEachInflater {};
INSTANTIATE_FOR_EACH_INFLATER(HostileArchives);

TEST_P(HostileArchives, NothingOutsideTheDestinationChangesAndNothingBlowsUp) {
  RunLimits limits;
  ScratchDir work;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string archive = work / "hostile.zip";
    WriteFile(archive, c.archive);
    {
      SCOPED_TRACE("engine");
      RunEngine(c, archive, Inflater());
    }
    {
      SCOPED_TRACE("zip-extract");
      RunTool(c, archive, GetParam().toolOption, work);
    }
  }
}

}  // namespace
}  // namespace extract_test
