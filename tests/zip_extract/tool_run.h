// Running the zip-extract program in tests: exit status, standard output
// and standard error apart.
#pragma once

#include <string>

#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace zip_extract_test {

struct ToolRun {
  int exitCode;
  std::string out, err;
};

// zip-extract with arguments (already quoted for the shell), run in dir.
inline ToolRun ZipExtract(const std::string& arguments, const testing_support::ScratchDir& dir) {
  testing_support::CommandResult result = testing_support::RunCommand(
      std::string(ZIP_EXTRACT_BINARY) + " " + arguments + " 2>" + testing_support::ShellQuote(dir / "stderr.txt"),
      dir.Path());
  return {result.exitCode, result.output, testing_support::ReadFile(dir / "stderr.txt")};
}

// Whether this zip-extract can inflate with ISA-L (built where libisal-dev
// was found).
inline bool ToolHasIsaL(const testing_support::ScratchDir& dir) {
  return ZipExtract("--inflater isa-l --version", dir).exitCode == 0;
}

// The same on a terminal: standard input, output and error are a
// pseudo-terminal fed with input; everything it showed comes back in out.
inline ToolRun ZipExtractOnTerminal(const std::string& arguments, const std::string& input,
                                    const testing_support::ScratchDir& dir) {
  std::string command = std::string(ZIP_EXTRACT_BINARY) + " " + arguments;
  testing_support::CommandResult result = testing_support::RunCommand(
      "printf %s " + testing_support::ShellQuote(input) + " | script -qec " + testing_support::ShellQuote(command) +
          " /dev/null",
      dir.Path());
  return {result.exitCode, result.output, ""};
}

}  // namespace zip_extract_test
