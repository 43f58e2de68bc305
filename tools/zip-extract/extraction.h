// zip-extract ARCHIVE [DESTDIR]: the extraction with the updater's settings
// and the command line's changes to them.
#pragma once

#include "tools/zip-extract/options.h"
#include "tools/zip-extract/terminal.h"

namespace zip_extract {

// Extracts as the options say, reporting every skipped or failed entry, and
// returns kExitOk or kExitIncomplete. Errors that end the run propagate.
int ExtractArchive(const Options& options, Terminal& terminal);

}  // namespace zip_extract
