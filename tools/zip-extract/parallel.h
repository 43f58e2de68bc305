// zip-extract --threads N: the entries shared out over several engines on
// the same archive, with the same result and reports as one engine.
#pragma once

#include "tools/zip-extract/options.h"
#include "tools/zip-extract/terminal.h"

namespace zip_extract {

// Extracts with options.threads engines, each with its own stream on the
// archive. Entries whose paths conflict (one name written twice, or a
// file standing where another entry, a file or a directory entry, wants a
// folder) go to one engine, in archive order; the other directory entries
// are made first, by one engine. Reports come in archive
// order once all are done. A multi-part archive goes to one engine, whose
// questions about parts could not be shared. An error that ends the run
// ends every engine at its next entry and propagates: the entries before the
// failed one are extracted, and new files of entries after it that another
// engine had already finished are removed again (a file they replaced
// keeps the new content, and directories made for them stay).
int ExtractInParallel(const Options& options, Terminal& terminal);

}  // namespace zip_extract
