// The events of a run, their order, and the progress values they carry.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui_hooks.h"
#include "tests/extract/extract_support.h"
#include "tests/support/sample_data.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"

namespace extract_test {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// One entry of each outcome, in directory order.
TEST(Events, OneOfEachOutcomeInOrder) {
  ScratchDir dir;
  // The seven entries give the info line its count of 7. The byte total 40019 is the sum of the
  // declared uncompressed sizes: 40000 + 2 + 4 + 10 (the size longer.txt claims, not its 100 real
  // bytes) + 1 + 2, with 0 for the directory.
  WriteFile(dir / "e.zip", BuildArchive({
                               {.name = "d/"},
                               {.name = "d/a.txt", .content = SampleText(40000)},
                               {.name = "badcrc.txt", .content = "bb", .crc = 0x11111111},
                               {.name = "method9.bin", .content = "nine", .method = 9, .crc = 0x22222222},
                               {.name = "longer.txt", .content = SampleText(100), .uncompressed = 10},
                               {.name = "skipped.txt", .content = "s"},
                               {.name = "c.txt", .content = "cc", .method = 8},
                           }));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  EventLog log(zip);
  // EventLog has already installed its own OnStartUnZip, so that handler is copied and called
  // first; assigning the new handler without it would drop the start lines from the log.
  auto logStart = zip.OnStartUnZip;
  zip.OnStartUnZip = [&](zip::TZipExtractor* sender, int32_t i, std::string& fname, bool& skip) {
    logStart(sender, i, fname, skip);
    // The skip flag is set after logging, so skipped.txt still gets a start line; the expected log
    // then shows no end, badcrc or skip line for it.
    skip = fname.ends_with("skipped.txt");
  };
  std::vector<std::string> messages;
  // Each message is recorded as id|text|caption|flags. Only the unsupported method produces one;
  // the CRC and size failures produce none.
  zip.OnHandleMessage = [&](zip::TZipExtractor*, int32_t id, const std::string& text, const std::string& caption,
                            uint32_t flags, int32_t&) {
    messages.push_back(std::to_string(id) + "|" + text + "|" + caption + "|" + std::to_string(flags));
  };

  // The three are the directory d/, d/a.txt and c.txt. The directory counts even though the
  // expected log has no start or end line for it.
  EXPECT_EQ(Extract(zip, dir / "e.zip", dir / "out"), 3);
  char badCrc[64];
  // The calculated CRC comes first and the stored one second, the order EventLog prints them in.
  // Index 2 is badcrc.txt's place when the directory counts as 0.
  std::snprintf(badCrc, sizeof badCrc, "badcrc %08x 11111111 2", Crc32("bb"));
  char longerCrc[64];
  // longer.txt fails because its data run past the 10 bytes it declares, and its calculated CRC is
  // then expected as 0, as with the method 9 entry. The stored CRC is that of the 100 bytes
  // actually packed.
  std::snprintf(longerCrc, sizeof longerCrc, "badcrc %08x %08x 4", 0u, Crc32(SampleText(100)));
  // Names appear with backslashes, such as d\a.txt, because Relative strips the destination and a
  // backslash from the front of each name.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "info 7 40019",
                             "start 1 d\\a.txt",
                             "end 1 d\\a.txt",
                             "start 2 badcrc.txt",
                             badCrc,
                             "start 3 method9.bin",
                             "badcrc 00000000 22222222 3",
                             "start 4 longer.txt",
                             longerCrc,
                             "start 5 skipped.txt",
                             "start 6 c.txt",
                             "end 6 c.txt",
                             "complete 3",
                         }));
  // Only the method 9 entry produces a message; its text names the entry and the method.
  EXPECT_EQ(messages, std::vector<std::string>{"197|method9.bin: method 9 (Deflate64) is not supported|Zip Error|0"});
  EXPECT_EQ(ReadFile(dir / "out/d/a.txt"), SampleText(40000));
  EXPECT_EQ(ReadFile(dir / "out/c.txt"), "cc");
  // Every entry that failed or was skipped leaves no file in out.
  for (const char* gone : {"badcrc.txt", "method9.bin", "longer.txt", "skipped.txt"})
    EXPECT_FALSE(fs::exists(dir / ("out/" + std::string(gone)))) << gone;
}

// An unsupported method yields no bytes. A stored CRC of 0 (that of no
// bytes at all) does not make it pass: the entry fails like any other
// whose data do not check out, and no file of zeros is left.
TEST(Events, AnUnknownMethodNeverCountsEvenWithCrcZero) {
  ScratchDir dir;
  // m.bin holds five bytes under a method that yields none, and e.bin holds nothing under method
  // 12. Both claim CRC 0, the CRC of no data, so the method alone must turn them away.
  WriteFile(dir / "m.zip", BuildArchive({{.name = "m.bin", .content = "12345", .method = 9, .crc = 0},
                                         {.name = "e.bin", .content = "", .method = 12, .crc = 0}}));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  // The empty handler takes the unsupported-method messages; this test looks only at the events.
  zip.OnHandleMessage = [](zip::TZipExtractor*, int32_t, const std::string&, const std::string&, uint32_t,
                           int32_t&) {};
  EventLog log(zip);
  EXPECT_EQ(Extract(zip, dir / "m.zip", dir / "out"), 0);
  // Both entries are reported through OnBadCRC with a calculated and a stored CRC of 0, at indexes
  // 0 and 1.
  EXPECT_EQ(log.Only("badcrc"), (std::vector<std::string>{"badcrc 00000000 00000000 0", "badcrc 00000000 00000000 1"}));
  EXPECT_FALSE(fs::exists(dir / "out/m.bin"));
  EXPECT_FALSE(fs::exists(dir / "out/e.bin"));
}

// Every entry that does not pass keeps why, set before the event that
// reports it: the kind, and the system's or the decoder's text where there
// is one. The next entry starts with none.
TEST(Events, EachFailedEntryKeepsWhyItFailed) {
  ScratchDir dir;
  // Entries 0 to 7 each fail in a different way, and fine.txt at index 8 is the one success
  // Extract counts.
  WriteFile(dir / "f.zip", BuildArchive({
                               {.name = "badcrc.txt", .content = "bb", .crc = 0x11111111},
                               {.name = "longer.txt", .content = SampleText(100), .uncompressed = 10},
                               {.name = "method9.bin", .content = "nine", .method = 9},
                               {.name = "locked.txt", .content = "secret", .flags = 1},
                               {.name = "../outside.txt", .content = "out"},
                               {.name = "blocked.txt", .content = "a folder is in the way"},
                               {.name = "cut.txt", .content = SampleText(5000), .method = 8,
                                .data = Deflate(SampleText(5000)).substr(0, 40)},
                               {.name = "badtree.bin", .content = "imploded", .method = 6,
                                .data = std::string("\x03\xF5", 2)},
                               {.name = "fine.txt", .content = "fine"},
                           }));
  // A directory named blocked.txt stands where that file has to be created, so creating it fails
  // with the system's text "Is a directory".
  fs::create_directories(dir / "out/blocked.txt");
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  // The empty handler takes the unsupported-method message so that the test sees events only.
  zip.OnHandleMessage = [](zip::TZipExtractor*, int32_t, const std::string&, const std::string&, uint32_t,
                           int32_t&) {};
  std::vector<std::string> failures;
  // keep reads EntryFailure and EntryFailureText from the sender while the event is running, so it
  // sees whatever was set before that event fired. An empty text shows up as a trailing space.
  auto keep = [&](zip::TZipExtractor* sender, int32_t index) {
    failures.push_back(std::to_string(index) + " " + std::to_string(sender->EntryFailure) + " " +
                       sender->EntryFailureText);
  };
  // A failure reaches the test through OnSkippingFile or through OnBadCRC, and both record it the
  // same way, so the expected list does not say which event reported which entry.
  zip.OnSkippingFile = [&](zip::TZipExtractor* sender, zip::TSkipReason, const std::string&, int32_t index,
                           bool&) { keep(sender, index); };
  zip.OnBadCRC = [&](zip::TZipExtractor* sender, int32_t, int32_t, int32_t index) { keep(sender, index); };
  // OnEndUnZip fires only for an entry that succeeds. fine.txt follows eight failures, so efNone
  // here shows that the last failure was cleared.
  zip.OnEndUnZip = [&](zip::TZipExtractor* sender, int32_t index, const std::string&) {
    EXPECT_EQ(sender->EntryFailure, zip::efNone) << index;
  };
  EXPECT_EQ(Extract(zip, dir / "f.zip", dir / "out"), 1);
  // A bad CRC, encryption and a path outside the destination carry no system or decoder text, so
  // their text part is empty.
  EXPECT_EQ(failures, (std::vector<std::string>{
                          "0 " + std::to_string(zip::efBadCrc) + " ",
                          "1 " + std::to_string(zip::efWrongSize) + " File is larger than uncompressed size!",
                          "2 " + std::to_string(zip::efUnknownMethod) + " method9.bin: method 9 (Deflate64) is not supported",
                          "3 " + std::to_string(zip::efEncrypted) + " ",
                          "4 " + std::to_string(zip::efOutsideDestination) + " ",
                          "5 " + std::to_string(zip::efCannotCreate) + " Is a directory",
                          "6 " + std::to_string(zip::efDamagedData) + " Compressed data end before the stream does",
                          "7 " + std::to_string(zip::efDamagedData) + " Damaged compressed data: a bad Implode tree",
                      }));
  EXPECT_EQ(ReadFile(dir / "out/fine.txt"), "fine");
}

// Percentages after every output block: the entry's, then the run's.
// Stored and deflated entries are written in blocks of 262,144 bytes.
TEST(Events, ProgressAfterEveryBlock) {
  ScratchDir dir;
  // All three sizes count toward the run total of 1,600,000 bytes, including the entry that will
  // be skipped.
  WriteFile(dir / "p.zip", BuildArchive({
                               {.name = "skipped", .content = SampleNoise(400000)},
                               {.name = "big", .content = SampleNoise(800000), .method = 8},
                               {.name = "small", .content = SampleNoise(400000)},
                           }));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  // true turns on the file% and total% lines.
  EventLog log(zip, true);
  auto logStart = zip.OnStartUnZip;
  zip.OnStartUnZip = [&](zip::TZipExtractor* sender, int32_t i, std::string& fname, bool& skip) {
    logStart(sender, i, fname, skip);
    skip = i == 0;  // it stays in the total
  };
  // The two are big and small; the skipped entry does not count.
  EXPECT_EQ(Extract(zip, dir / "p.zip", dir / "out"), 2);
  // The expected values match rounding to the nearest percent. For example, 262144 of 800000 is
  // 32.77% and is logged as 33, while 786432 of 800000 is 98.30% and is logged as 98. Only these
  // lines contain '%'.
  std::vector<std::string> progress;
  for (const std::string& line : log.Lines())
    if (line.find('%') != std::string::npos) progress.push_back(line);
  // Run total 1,600,000 bytes: 262144 33% 16%, 524288 66% 33%, 786432 98%
  // 49%, 800000 100% 50%; then 262144 of 400000 (66%, 1062144: 66%), and the
  // rest.
  EXPECT_EQ(progress, (std::vector<std::string>{"file% 33", "total% 16", "file% 66", "total% 33", "file% 98",
                                                "total% 49", "file% 100", "total% 50", "file% 66", "total% 66",
                                                "file% 100", "total% 75"}));
}

// Setting stop in the info handler ends the run before any entry starts: the log holds only the
// info line (one file, one byte) and complete 0, and nothing is written.
TEST(Events, StopNowEndsTheRunBeforeAnyEntry) {
  ScratchDir dir;
  WriteFile(dir / "s.zip", BuildArchive({{.name = "a.txt", .content = "a"}}));
  zip::TZipExtractor zip;
  ConfigureLikeTheUpdater(zip);
  EventLog log(zip);
  // The logged info handler is saved and called first, so the info line still appears.
  auto logInfo = zip.OnStartUnZipInfo;
  zip.OnStartUnZipInfo = [&](zip::TZipExtractor* sender, int32_t files, int64_t bytes, bool& stop) {
    logInfo(sender, files, bytes, stop);
    stop = true;
  };
  EXPECT_EQ(Extract(zip, dir / "s.zip", dir / "out"), 0);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"info 1 1", "complete 0"}));
  EXPECT_FALSE(fs::exists(dir / "out/a.txt"));
}

// The message pump runs while the run reads (once per entry of the
// selection and once per block read), and not at all without
// DoProcessMessages.
TEST(Events, TheMessagePumpRunsOnlyWhenAsked) {
  ScratchDir dir;
  // Entry a is 70000 bytes, which takes more than one block read; entry b is one byte.
  WriteFile(dir / "m.zip", BuildArchive({{.name = "a", .content = SampleNoise(70000)}, {.name = "b", .content = "b"}}));
  // The same archive is run with the pump on and then off, each time with a new component, into
  // the same out directory.
  for (bool pump : {true, false}) {
    int pumps = 0;
    zip::TZipExtractor zip;
    ConfigureLikeTheUpdater(zip);
    // This overrides the false that ConfigureLikeTheUpdater sets.
    zip.DoProcessMessages = pump;
    {
      // The hook counts every pump, and the braces end its scope before the counts are checked.
      platform::ScopedHook counting(platform::SetMessagePumpHook, [&] { ++pumps; });
      Extract(zip, dir / "m.zip", dir / "out");
    }
    if (pump) {
      // This is a lower bound, not an exact count: it combines the two entries with the block
      // reads.
      EXPECT_GE(pumps, 2 + 3 + 1);
    } else {
      // With DoProcessMessages false, the hook is never reached.
      EXPECT_EQ(pumps, 0);
    }
  }
}

}  // namespace
}  // namespace extract_test
