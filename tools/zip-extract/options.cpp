/*
 * Turns the command-line words into an Options value. One pass over the words takes each option
 * and its value, with helpers checking the overwrite mode, thread count and inflater name; the
 * words left over become the archive and the destination. Every bad word throws UsageError with
 * the reason, and a later repeat of an option overrides an earlier one, except -f, which adds. The
 * default thread count comes from the processors online.
 */
#include "tools/zip-extract/options.h"

#include <unistd.h>

#include <algorithm>
#include <map>

namespace zip_extract {

namespace {

// Names are exact and case-sensitive: "Newer" is rejected.
zip::TUZOverwriteMode OverwriteModeNamed(const std::string& name) {
  static const std::map<std::string, zip::TUZOverwriteMode> kModes = {
      {"prompt", zip::Prompt}, {"always", zip::Always}, {"never", zip::Never},
      {"newer", zip::ifNewer}, {"older", zip::ifOlder},
  };
  auto found = kModes.find(name);
  if (found == kModes.end()) throw UsageError("unknown overwrite mode " + name);
  return found->second;
}

// end must cover the whole text, so "4x" fails (end 1, size 2), as do "0" and "9"; a non-number or
// an overflow makes stoi throw, which is turned into end 0 and the same UsageError.
int ThreadCount(const std::string& text) {
  size_t end = 0;
  int count = 0;
  try {
    count = std::stoi(text, &end);
  } catch (const std::exception&) {
    end = 0;
  }
  if (end == 0 || end != text.size() || count < 1 || count > kMaxThreads)
    throw UsageError("--threads takes a number from 1 to " + std::to_string(kMaxThreads));
  return count;
}

// The message lists this build's names, e.g. "--inflater takes isa-l or zlib in this build" where
// ISA-L is built in.
const Inflater* InflaterOption(const std::string& option) {
  if (const Inflater* inflater = InflaterNamed(option)) return inflater;
  std::string known;
  for (const Inflater& inflater : Inflaters()) known += (known.empty() ? "" : " or ") + inflater.option;
  throw UsageError("--inflater takes " + known + " in this build");
}

}  // namespace

int DefaultThreads() {
  // sysconf gives -1 on failure; the clamp makes that 1, and 16 processors give 8.
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return static_cast<int>(std::clamp<long>(online, 1, kMaxThreads));
}

Options ParseOptions(const std::vector<std::string>& words) {
  Options options;
  std::vector<std::string> operands;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // value() moves i onto the value word, so the loop's ++i goes on to the word after it; a value
    // is taken as is even when it starts with '-', so "-p -q" gives the password "-q".
    auto value = [&]() -> const std::string& {
      if (i + 1 >= words.size()) throw UsageError(word + " needs a value");
      return words[++i];
    };
    if (word == "--help")
      options.help = true;
    else if (word == "--version")
      options.version = true;
    else if (word == "--inflater")
      options.inflater = InflaterOption(value());
    else if (word == "-l")
      options.list = true;
    else if (word == "-o")
      options.overwrite = OverwriteModeNamed(value());
    else if (word == "-f")
      options.patterns.push_back(value());
    else if (word == "-j")
      options.junkPaths = true;
    else if (word == "--root")
      options.rootDir = value();
    else if (word == "--no-attributes")
      options.retainAttributes = false;
    else if (word == "--no-replace-readonly")
      options.replaceReadOnly = false;
    else if (word == "-p")
      options.password = value();
    else if (word == "-q")
      options.quiet = true;
    else if (word == "-v")
      options.verbose = true;
    else if (word == "--threads")
      options.threads = ThreadCount(value());
    else if (word.size() > 1 && word[0] == '-')
      throw UsageError("unknown option " + word);
    else
      operands.push_back(word);
  }
  if (options.help || options.version) return options;
  if (operands.empty()) throw UsageError("give an archive");
  // -l takes exactly one operand, an extraction one or two.
  if (operands.size() > (options.list ? 1u : 2u)) throw UsageError("too many operands");
  options.archive = operands[0];
  if (operands.size() == 2) {
    // The engine reads an empty destination as the root of the file system;
    // an empty word here is far more likely an unset shell variable.
    if (operands[1].empty()) throw UsageError("DESTDIR is empty");
    options.destDir = operands[1];
  }
  return options;
}

}  // namespace zip_extract
