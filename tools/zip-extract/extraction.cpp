#include "tools/zip-extract/extraction.h"

#include <cstdio>
#include <optional>

#include "platform/encoding.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"
#include "tools/zip-extract/parallel.h"
#include "zip/containers/utilities.h"

namespace zip_extract {

namespace {

// Names inside the engine are GBK with "\" separators; shown as the system's.
std::string Shown(const std::string& internalName) { return platform::ToOsPath(internalName); }

const char* ModeName(zip::TUZOverwriteMode mode) {
  switch (mode) {
    case zip::Prompt:
      return "prompt";
    case zip::Always:
      return "always";
    case zip::Never:
      return "never";
    case zip::ifNewer:
      return "newer";
    case zip::ifOlder:
      return "older";
  }
  return "?";
}

std::string SkipReason(zip::TSkipReason reason, zip::TUZOverwriteMode mode) {
  switch (reason) {
    case zip::srBadPassword:
      return "encrypted, and no password or a wrong one was given";
    case zip::srNoOverwrite:
      return std::string("the file exists and overwrite mode ") + ModeName(mode) + " keeps it";
    case zip::srCreateError:
      return "the file cannot be created there, or would lie outside the destination";
    default:
      return "skipped by the engine";
  }
}

}  // namespace

void Configure(zip::TZipExtractor& zip, const Options& options) {
  // The updater's configuration, then the command line's changes.
  zip.RecreateDirs = !options.junkPaths;
  zip.OverwriteMode = options.overwrite;
  zip.DoAll = options.patterns.empty();
  zip.ReplaceReadOnly = options.replaceReadOnly;
  zip.RetainAttributes = options.retainAttributes;
  zip.Inflater = options.inflater->maker;
  // Patterns and prefixes compare with stored names, which use "\".
  for (const std::string& pattern : options.patterns) zip.FilesList.Add(platform::FromOsPath(pattern));
  if (!options.rootDir.empty()) zip.SetRootDir(platform::FromOsPath(options.rootDir));
  zip.SetZipName(platform::FromOsPath(options.archive));
  zip.SetDestDir(platform::FromOsPath(options.destDir));
  // The engine creates a missing destination level by level but leaves
  // names of two characters alone (they stand for a root there), so a short
  // relative DESTDIR such as "d1" would not be made: it is made here first.
  zip::ForceDirs(platform::ExpandFileName(zip.DestDir()));
}

void WatchProblems(zip::TZipExtractor& zip, const Options& options, int32_t& problems, ReportSink sink) {
  zip.OnSkippingFile = [&problems, sink, mode = options.overwrite](zip::TZipExtractor*, zip::TSkipReason reason,
                                                                   const std::string& fname, int32_t index, bool&) {
    ++problems;
    sink(index, "zip-extract: skipped " + Shown(fname) + ": " + SkipReason(reason, mode));
  };
  zip.OnBadCRC = [&problems, sink](zip::TZipExtractor* sender, int32_t calc, int32_t stored, int32_t index) {
    ++problems;
    // An entry the engine cannot decode: its text names it and says why.
    if (sender->EntryFailure == zip::efUnknownMethod || sender->EntryFailure == zip::efAesEncryption ||
        sender->EntryFailure == zip::efStrongEncryption) {
      sink(index, "zip-extract: " + Shown(sender->EntryFailureText));
      return;
    }
    const zip::TZipHeaderInfo& entry = *sender->SortedEntries()->Entry(index);
    // Matching CRCs: the data were cut short or ran on.
    char why[96];
    if (calc == stored)
      std::snprintf(why, sizeof why, "not the declared size of %lld bytes, or damaged", static_cast<long long>(entry.UncompressedSize()));
    else
      std::snprintf(why, sizeof why, "CRC-32 computed %08x, stored %08x", static_cast<unsigned>(calc),
                    static_cast<unsigned>(stored));
    sink(index, "zip-extract: failed " + Shown(entry.Directory() + entry.FileName()) + ": the data do not check out (" +
                    why + "); not extracted, an existing file is kept");
  };
  zip.OnHandleMessage = [](zip::TZipExtractor*, int32_t id, const std::string& text, const std::string& caption,
                           uint32_t flags, int32_t& answer) {
    if (!ReportedWithItsEntry(id)) answer = platform::ShowMessageBox(text, caption, flags);
  };
}

bool ReportedWithItsEntry(int32_t messageId) { return messageId == zip::kMsgUnknownMethod; }

void WatchPassword(zip::TZipExtractor& zip, const Options& options, Terminal& terminal, KnownPassword& known) {
  if (options.password) {
    zip.Password = *options.password;
    return;
  }
  if (options.quiet || !terminal.CanAsk()) return;
  // Asked when the first encrypted entry comes; a wrong answer brings the
  // question back, an empty one (or the end of the input) gives up. What
  // the user typed for one engine is tried by the others before they ask.
  zip.OnBadPassword = [&terminal, &known](zip::TZipExtractor* sender, int32_t index, std::string& password) {
    std::lock_guard lock(known.mutex);
    if (!known.text.empty() && known.text != sender->Password) {
      password = known.text;
      return;
    }
    const zip::TZipHeaderInfo& entry = *sender->SortedEntries()->Entry(index);
    std::string name = Shown(entry.Directory() + entry.FileName());
    std::string prompt = sender->Password.empty() ? "" : "wrong password. ";
    std::optional<std::string> answer = terminal.AskSecret(prompt + "Password for " + name + ": ");
    if (answer && !answer->empty()) password = known.text = *answer;
  };
}

int Conclude(const Tally& tally, const Options& options, Terminal& terminal) {
  terminal.EndProgress();
  // Directory entries that would lie outside the destination are passed
  // over without an event; they still count as not extracted.
  int32_t unreported = tally.selected - tally.extracted - tally.problems;
  if (unreported > 0)
    terminal.Report("zip-extract: " + std::to_string(unreported) +
                    " directory entries that would lie outside the destination were passed over");
  if (!options.quiet) std::printf("%d of %d entries extracted\n", tally.extracted, tally.selected);
  return tally.extracted == tally.selected && tally.problems == 0 ? kExitOk : kExitIncomplete;
}

int ExtractArchive(const Options& options, Terminal& terminal) {
  return options.threads > 1 ? ExtractInParallel(options, terminal) : ExtractWithOneEngine(options, terminal);
}

int ExtractWithOneEngine(const Options& options, Terminal& terminal) {
  zip::TZipExtractor zip;
  Configure(zip, options);
  Tally tally;
  std::string current;
  zip.OnStartUnZipInfo = [&](zip::TZipExtractor*, int32_t files, int64_t, bool&) { tally.selected = files; };
  if (terminal.ShowsProgress()) {
    zip.OnStartUnZip = [&](zip::TZipExtractor*, int32_t, std::string& fname, bool&) {
      current = platform::GbkToUtf8(platform::ExtractFileName(fname));
    };
    zip.OnTotalPercentDone = [&](zip::TZipExtractor*, int32_t percent) { terminal.Progress(percent, current); };
  }
  WatchProblems(zip, options, tally.problems, [&](int32_t, const std::string& line) { terminal.Report(line); });
  KnownPassword known;
  WatchPassword(zip, options, terminal, known);
  tally.extracted = zip.UnZip();
  return Conclude(tally, options, terminal);
}

}  // namespace zip_extract
