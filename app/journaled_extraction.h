// Installing one archive so that a failure leaves nothing half done: the
// extraction runs under an installation journal (app/install_journal.h).
#pragma once

#include <string>

#include "zip/zip_extractor.h"

namespace app {

// The settings the installation extracts with: directories recreated,
// every entry, existing files (read-only ones too) replaced.
void SetUpForInstallation(zip::TZipExtractor& extractor);

// Extracts every entry of archive over installDir with extractor (set up by
// its owner) while the journal in updateFileDir records, through the
// engine's start events, each file and directory before the engine creates
// or replaces it. Returns true when the archive installed (the journal is
// dropped). When the extraction raises, what the archive had replaced is put
// back, what it had created is removed, the reason goes to standard error
// and the result is false. The extractor's start events are its own again
// afterwards.
bool ExtractUnderJournal(zip::TZipExtractor& extractor, const std::string& archive, const std::string& installDir,
                         const std::string& updateFileDir);

}  // namespace app
