// The command line of zip-extract.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/zip-extract/inflaters.h"
#include "zip/zip_extractor.h"

namespace zip_extract {

// Exit statuses.
constexpr int kExitOk = 0;          // every selected entry was extracted (or listed)
// ExtractArchive returns only this or kExitOk.
constexpr int kExitIncomplete = 1;  // some entries were skipped or failed
// main returns this both for a UsageError and for any std::exception out of listing or extraction.
constexpr int kExitFailed = 2;      // the run ended with an error, or the command line is wrong

// Printed to standard error after a usage error and to standard output with --help. The "1 to 8"
// and "at most 8" in it are written out, so changing kMaxThreads means changing this text too.
constexpr const char* kUsage =
    "usage: zip-extract [options] ARCHIVE [DESTDIR]\n"
    "       zip-extract -l [-v] ARCHIVE\n"
    "\n"
    "Extracts the entries of ARCHIVE into DESTDIR (default: the current directory)\n"
    "the way the updater installs an update: stored directories are recreated and\n"
    "existing files are replaced, read-only ones included.\n"
    "\n"
    "  -l              list the entries instead: size, method, compressed size, date\n"
    "                  and time, CRC-32, E for an encrypted entry, name (TAB-separated)\n"
    "  -v              with -l: the archive's comment first, and each entry's comment\n"
    "                  as a last field\n"
    "  -o MODE         an existing file is: prompt (asked about on the terminal; kept\n"
    "                  when nobody can answer), always (replaced; the default), never\n"
    "                  (kept), newer (replaced when the entry is newer), older (replaced\n"
    "                  when the entry is older)\n"
    "  -f PATTERN      extract only entries whose path matches PATTERN (repeatable;\n"
    "                  * and ? wildcards, <a-z> sets; \"/\" or \"\\\" between directories;\n"
    "                  letter case is ignored)\n"
    "  -j              junk the stored directories: every file goes into DESTDIR\n"
    "  --root DIR      strip the stored directory prefix DIR from every entry\n"
    "  --no-attributes do not give files the stored attributes and permissions\n"
    "  --no-replace-readonly\n"
    "                  skip, rather than replace, an existing read-only file\n"
    "  -p PASSWORD     password for encrypted entries, for scripts. Other users of\n"
    "                  this machine can see it in the list of processes. Without\n"
    "                  -p, the password is asked on the terminal (without echo)\n"
    "                  when the first encrypted entry comes, and again after a\n"
    "                  wrong one; an empty answer skips the entry. With -q, or\n"
    "                  without a terminal, encrypted entries are skipped\n"
    "  -q              no progress bar and no summary\n"
    "  --threads N     extract with N threads (1 to 8; default: the processors online,\n"
    "                  at most 8); the result and the reports are the same as with 1\n"
    "  --inflater NAME decode deflated entries with isa-l (ISA-L, the default where\n"
    "                  this build has it) or zlib (as the updater does); the bytes\n"
    "                  are the same, see the README for damaged data\n"
    "  --version       the version and the inflater in use\n"
    "  --help          this text, and the inflater in use\n"
    "\n"
    "Skipped and failed entries are reported on standard error. Exit status: 0 when\n"
    "every selected entry was extracted, 1 when some were skipped or failed, 2 when\n"
    "the run ended with an error (the archive unreadable, a full disk, ...).\n";

// Bounds both the --threads value and DefaultThreads.
constexpr int kMaxThreads = 8;
// The processors online, at most kMaxThreads.
int DefaultThreads();

// Defaults are the updater's way of extracting; ParseOptions overwrites only what the words name.
// Each construction calls DefaultThreads and Inflaters, so main's default Options also queries the
// processors.
struct Options {
  bool help = false;
  bool version = false;
  bool list = false;
  bool verbose = false;  // -l -v: with the comments
  // Empty only when help or version was asked.
  std::string archive;       // as given (the system's path)
  // Used when no DESTDIR is given; ParseOptions rejects an empty DESTDIR.
  std::string destDir = ".";  // as given
  // Existing files are replaced unless -o says otherwise.
  zip::TUZOverwriteMode overwrite = zip::Always;
  // In the order given, one per -f.
  std::vector<std::string> patterns;  // as given
  bool junkPaths = false;
  // Empty means no prefix is stripped.
  std::string rootDir;  // as given; empty for none
  bool retainAttributes = true;
  bool replaceReadOnly = true;
  // nullopt means no -p was given; -p with an empty word still sets a password, distinct from
  // none.
  std::optional<std::string> password;
  bool quiet = false;
  // Filled at construction from sysconf; --threads replaces it.
  int threads = DefaultThreads();
  // Points into the static table of Inflaters(), which lives for the whole program, so the pointer
  // stays valid; its front is the build's default.
  const Inflater* inflater = &Inflaters().front();
};

// Thrown only by parsing; main catches it around ParseOptions alone and prints the reason with
// kUsage.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The words after the program name; UsageError with the reason when they
// do not form a command.
Options ParseOptions(const std::vector<std::string>& words);

}  // namespace zip_extract
