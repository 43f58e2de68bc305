// Runs a real peer (zip, unzip, 7zz, bsdtar, python3) through the shell.
#pragma once

#include <string>

namespace testing_support {

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// Runs command with /bin/sh -c, in directory when given.
CommandResult RunCommand(const std::string& command, const std::string& directory = "");
// The same, failing the current test when the exit code is not 0.
std::string RunOrFail(const std::string& command, const std::string& directory = "");
// Runs a Python 3 script with /usr/bin/python3 (Debian's, with the standard
// library's zipfile), in directory when given, failing the current test when
// it fails; returns its output.
std::string RunPythonOrFail(const std::string& script, const std::string& directory = "");
// Single-quotes a word for the shell.
std::string ShellQuote(const std::string& word);

}  // namespace testing_support
