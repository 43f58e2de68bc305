/*
 * Sets up a TZipExtractor the way the update client does, runs it on system paths, and turns its
 * events into text lines for the tests to compare. EventLog's constructor installs one handler per
 * event, and each handler appends a line to lines_. A test that needs its own handler must save
 * the logged one after building the log and call it from its own. Every handler captures the log's
 * this pointer, so the EventLog must stay alive for as long as the component can raise events.
 */
#include "tests/extract/extract_support.h"

#include "platform/paths.h"

namespace extract_test {

void ConfigureLikeTheUpdater(zip::TZipExtractor& zip) {
  zip.RecreateDirs = true;
  zip.OverwriteMode = zip::Always;
  zip.DoAll = true;
  zip.ReplaceReadOnly = true;
  // The pump is off here, so a test that counts pumps must set DoProcessMessages itself after this
  // call.
  zip.DoProcessMessages = false;
}

int32_t Extract(zip::TZipExtractor& zip, const std::string& osArchive, const std::string& osDest) {
  // Both paths go through FromOsPath before they reach the component, and the result is UnZip's
  // count of extracted entries.
  zip.SetZipName(platform::FromOsPath(osArchive));
  zip.SetDestDir(platform::FromOsPath(osDest));
  return zip.UnZip();
}

// Only three reasons get a name of their own, and every other reason is logged as "other".
const char* SkipReasonName(zip::TSkipReason reason) {
  switch (reason) {
    case zip::srBadPassword:
      return "srBadPassword";
    case zip::srNoOverwrite:
      return "srNoOverwrite";
    case zip::srCreateError:
      return "srCreateError";
    default:
      return "other";
  }
}

// Each assignment replaces whatever handler the component held for that event. A handler a test
// wants kept must therefore be installed after the log and must chain to it.
EventLog::EventLog(zip::TZipExtractor& zip, bool withProgress) : zip_(zip) {
  using std::to_string;
  zip.OnStartUnZipInfo = [this](zip::TZipExtractor*, int32_t files, int64_t bytes, bool&) {
    lines_.push_back("info " + to_string(files) + " " + to_string(bytes));
  };
  zip.OnStartUnZip = [this](zip::TZipExtractor*, int32_t i, std::string& fname, bool&) {
    lines_.push_back("start " + to_string(i) + " " + Relative(fname));
  };
  zip.OnPromptForOverwrite = [this](zip::TZipExtractor*, bool&, int32_t i, std::string& fname) {
    lines_.push_back("prompt " + to_string(i) + " " + Relative(fname));
  };
  zip.OnSkippingFile = [this](zip::TZipExtractor*, zip::TSkipReason reason, const std::string& fname, int32_t i,
                              bool&) {
    lines_.push_back(std::string("skip ") + SkipReasonName(reason) + " " + Relative(fname) + " " + to_string(i));
  };
  zip.OnEndUnZip = [this](zip::TZipExtractor*, int32_t i, const std::string& fname) {
    lines_.push_back("end " + to_string(i) + " " + Relative(fname));
  };
  // The CRCs arrive as int32_t and are cast to unsigned so that each prints as eight hex digits,
  // for example "badcrc 00000000 22222222 3".
  zip.OnBadCRC = [this](zip::TZipExtractor*, int32_t calc, int32_t stored, int32_t i) {
    char text[64];
    std::snprintf(text, sizeof text, "badcrc %08x %08x %d", static_cast<unsigned>(calc), static_cast<unsigned>(stored),
                  i);
    lines_.push_back(text);
  };
  zip.OnUnZipComplete = [this](zip::TZipExtractor*, int32_t count) { lines_.push_back("complete " + to_string(count)); };
  // The percent handlers are installed only on request, so the default logs carry no line per
  // output block.
  if (withProgress) {
    zip.OnFilePercentDone = [this](zip::TZipExtractor*, int32_t p) { lines_.push_back("file% " + to_string(p)); };
    zip.OnTotalPercentDone = [this](zip::TZipExtractor*, int32_t p) { lines_.push_back("total% " + to_string(p)); };
  }
}

std::vector<std::string> EventLog::Only(const std::string& kind) const {
  std::vector<std::string> lines;
  // The kind is matched together with a trailing space, so asking for "file" does not pick up
  // "file%" lines.
  for (const std::string& line : lines_)
    if (line.starts_with(kind + " ")) lines.push_back(line);
  return lines;
}

std::string EventLog::Relative(const std::string& fname) const {
  // Only names under the destination, joined with a backslash, lose that prefix; any other name is
  // logged whole.
  std::string prefix = zip_.DestDir() + "\\";
  return fname.starts_with(prefix) ? fname.substr(prefix.size()) : fname;
}

}  // namespace extract_test
