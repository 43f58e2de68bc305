// Names with terminal control bytes: everything zip-extract prints shows
// them escaped, so an archive cannot rewrite the user's terminal.
#include <gtest/gtest.h>

#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/zip_builder.h"

namespace {

using namespace testing_support;

constexpr uint16_t kUtf8Names = 0x0800;

TEST(HostileNames, ControlBytesAreShownEscaped) {
  struct Case {
    std::string stored;
    uint16_t flags;
    std::string shown;
  };
  const Case cases[] = {
      {"\x1b]0;owned\x07title.txt", 0, "\\x1b]0;owned\\x07title.txt"},
      {"\x1b[2J\x1b[Hclear.txt", 0, "\\x1b[2J\\x1b[Hclear.txt"},
      {"tab\there\nline\r.txt", 0, "tab\\x09here\\x0aline\\x0d.txt"},
      {"del\x7f.txt", 0, "del\\x7f.txt"},
      {"plain \xe7\xa0\x9a.txt", kUtf8Names, "plain \xe7\xa0\x9a.txt"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // A bad CRC, so that the extraction reports the name as well.
    WriteFile(dir / "n.zip", BuildArchive({{.name = c.stored, .content = "x", .flags = c.flags, .crc = 1}}));
    std::string tool = std::string(ZIP_EXTRACT_BINARY) + " ";
    CommandResult list = RunCommand(tool + "-l n.zip", dir.Path());
    CommandResult extract = RunCommand(tool + "n.zip out </dev/null", dir.Path());
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(extract.exitCode, 1);
    for (const CommandResult* run : {&list, &extract}) {
      EXPECT_NE(run->output.find(c.shown), std::string::npos) << run->output;
      for (char byte : run->output)
        if (static_cast<unsigned char>(byte) < 0x20 && byte != '\n' && byte != '\t')
          ADD_FAILURE() << "raw control byte " << int{byte} << " in: " << run->output;
    }
  }
}

}  // namespace
