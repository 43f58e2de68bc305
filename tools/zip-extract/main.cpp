// zip-extract: the extraction engine on the command line.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tools/zip-extract/extraction.h"
#include "tools/zip-extract/listing.h"
#include "tools/zip-extract/options.h"
#include "tools/zip-extract/printable.h"
#include "tools/zip-extract/terminal.h"

int main(int argc, char** argv) {
  using namespace zip_extract;
  Options options;
  try {
    // argv[0], the program name, is left out of the words.
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "zip-extract: %s\n%s", error.what(), kUsage);
    return kExitFailed;
  }
  // Help and version are answered before any file is touched; ParseOptions returns them without
  // asking for an archive, so options.archive may be empty here.
  if (options.help) {
    std::printf("%s\nInflater in use: %s\n", kUsage, options.inflater->name.c_str());
    return kExitOk;
  }
  if (options.version) {
    std::printf("zip-extract, engine %d build %d, inflater %s\n", zip::TZipExtractor::kThisVersion,
                zip::TZipExtractor::kThisBuild, options.inflater->name.c_str());
    return kExitOk;
  }
  Terminal terminal(options.quiet);
  terminal.InstallMessageBox();
  try {
    if (options.list) {
      ListArchive(options.archive, options.verbose, stdout);
      return kExitOk;
    }
    // ExtractArchive returns kExitOk or kExitIncomplete; any std::exception out of listing or
    // extraction ends in kExitFailed below.
    return ExtractArchive(options, terminal);
  } catch (const std::exception& error) {
    // Engine texts are GBK inside the program, with the file names of
    // platform errors in the internal form.
    terminal.EndProgress();
    // Printable escapes control characters, so a name with line breaks stays on this one line.
    std::fprintf(stderr, "zip-extract: %s\n", Printable(platform::ToOsPath(error.what())).c_str());
    return kExitFailed;
  }
}
