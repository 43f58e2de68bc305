/*
 * Makes minisign key pairs and signatures for the tests by running the minisign tool through the
 * shell, and turns its exit code and output into the results the tests check.
 */
#include "tests/support/minisign_tool.h"

#include <sstream>

#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace testing_support {

MinisignKey MakeMinisignKey(const std::string& folder, const std::string& name) {
  MinisignKey key;
  key.secretPath = folder + "/" + name + ".key";
  std::string pub = folder + "/" + name + ".pub";
  // </dev/null: a tool that asks for a password never waits for one.
  CommandResult made =
      RunCommand("minisign -G -W -f -p " + ShellQuote(pub) + " -s " + ShellQuote(key.secretPath) + " </dev/null");
  // On failure the tool's output goes to key.failure and publicLine stays empty, which is how
  // callers tell the two apart.
  if (made.exitCode != 0) {
    key.failure = made.output;
    return key;
  }
  // The public key file holds a comment line and then the key line, so the second line is the one
  // kept.
  std::istringstream lines(ReadFile(pub));
  std::string line;
  std::getline(lines, line);  // the untrusted comment
  std::getline(lines, key.publicLine);
  return key;
}

std::optional<std::string> MinisignSign(const MinisignKey& key, const std::string& file, const std::string& options,
                                        const std::string& signature) {
  CommandResult made =
      RunCommand("minisign -S -s " + ShellQuote(key.secretPath) + " " + options + " -m " + ShellQuote(file) + " -x " +
                 ShellQuote(signature.empty() ? file + ".minisig" : signature) + " </dev/null");
  if (made.exitCode != 0) return "minisign failed: " + made.output;
  return std::nullopt;
}

}  // namespace testing_support
