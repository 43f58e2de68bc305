// zip-extract ARCHIVE [DESTDIR]: the extraction with the updater's settings
// and the command line's changes to them.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "tools/zip-extract/options.h"
#include "tools/zip-extract/terminal.h"
#include "zip/zip_extractor.h"

namespace zip_extract {

// Extracts as the options say, reporting every skipped or failed entry, and
// returns kExitOk or kExitIncomplete. Errors that end the run propagate.
int ExtractArchive(const Options& options, Terminal& terminal);
// The same with one engine, whatever options.threads says.
int ExtractWithOneEngine(const Options& options, Terminal& terminal);

// The pieces an extraction is made of, shared by the one-thread and the
// parallel runs.

// What the runs of one extraction add up to.
struct Tally {
  int32_t selected = 0;
  int32_t extracted = 0;
  int32_t problems = 0;  // skipped or failed entries
};

// Receives the report line about entry index of SortedEntries.
using ReportSink = std::function<void(int32_t index, const std::string& line)>;

// The updater's configuration, then the command line's changes; makes the
// destination.
void Configure(zip::TZipExtractor& zip, const Options& options);
// Reports skipped and failed entries to sink, counting them in problems;
// the engine's messages go to the terminal, but for those that the line of
// their entry says instead.
void WatchProblems(zip::TZipExtractor& zip, const Options& options, int32_t& problems, ReportSink sink);
// Whether an engine message is said by the report line of its entry.
bool ReportedWithItsEntry(int32_t messageId);
// A password the user typed, shared by the engines of one run.
struct KnownPassword {
  std::mutex mutex;
  std::string text;
};
// Gives the engine -p's password, or lets it ask a terminal user when an
// encrypted entry comes (nothing with -q or without a terminal).
void WatchPassword(zip::TZipExtractor& zip, const Options& options, Terminal& terminal, KnownPassword& known);
// The closing lines and the exit status.
int Conclude(const Tally& tally, const Options& options, Terminal& terminal);

}  // namespace zip_extract
