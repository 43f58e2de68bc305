/*
 * Runs shell commands through popen with standard error folded into standard output, and builds on
 * that the helpers that fail the current test or feed a Python script.
 */
#include "tests/support/run_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace testing_support {

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    // Each quote ends the quoted run, adds an escaped quote and starts a new run: it's becomes
    // 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

CommandResult RunCommand(const std::string& command, const std::string& directory) {
  std::string full = directory.empty() ? command : "cd " + ShellQuote(directory) + " && " + command;
  // The parentheses make 2>&1 cover the cd as well as every command in the line.
  full = "(" + full + ") 2>&1";
  CommandResult result;
  FILE* pipe = ::popen(full.c_str(), "r");
  // If popen fails, exitCode stays -1 and output empty.
  if (pipe == nullptr) return result;
  std::array<char, 4096> chunk{};
  size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), got);
  int status = ::pclose(pipe);
  // A command ended by a signal reports -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string RunOrFail(const std::string& command, const std::string& directory) {
  CommandResult result = RunCommand(command, directory);
  EXPECT_EQ(result.exitCode, 0) << command << "\n" << result.output;
  return result.output;
}

std::string RunPythonOrFail(const std::string& script, const std::string& directory) {
  // The quoted heredoc delimiter stops the shell expanding $ or backquotes in the script; a script
  // line reading END_OF_PYTHON would end it early.
  return RunOrFail("/usr/bin/python3 - <<'END_OF_PYTHON'\n" + script + "\nEND_OF_PYTHON\n", directory);
}

}  // namespace testing_support
