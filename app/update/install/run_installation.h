// Installing the archives of one run: every one of them, or none.
//
// The archives are extracted over the installation directory in list order
// under one journal (app/install_journal.h). An archive installs only when
// every one of its entries passed: a skipped or failed entry (a bad CRC, a
// wrong size, damaged data, an unknown method, an encrypted entry, a file
// that cannot be created, a name that leaves the installation or lands in
// UpdateFileDir) fails it as an exception from the engine does. The first
// failure puts back everything the run changed; the archives are deleted
// only once the last one has installed.
#pragma once

#include <string>
#include <vector>

#include "zip/zip_extractor.h"

namespace app {

// What a failed archive says about the archive itself: its own bytes are
// bad (it is deleted, so the next run fetches it whole), or this machine
// could not take it (a file that cannot be created or written, a full
// disk, a journal that cannot be written: it stays for the next run).
enum class FailureSource { kArchive, kMachine };

struct InstallFailure {
  std::string archive;  // the name in DownloadList (GBK)
  std::string entry;    // the entry's name (GBK, "\" separators); empty for the archive as a whole
  std::string reason;   // what went wrong, with the system's text where there is one (GBK)
  FailureSource source = FailureSource::kArchive;
  // "patch1.zip: corvane.exe: bad CRC" (UTF-8, names with "/").
  std::string Describe() const;
};

// The settings the installation extracts with: directories recreated,
// every entry, existing files (read-only ones too) replaced.
void SetUpForInstallation(zip::TZipExtractor& extractor);

class TRunInstallation {
 public:
  // extractor is set up by its owner; installDir is InstallDir and
  // updateFileDir UpdateFileDir (internal paths ending in "\").
  TRunInstallation(zip::TZipExtractor& extractor, std::string installDir, std::string updateFileDir);

  // In a silent run nobody can answer the engine's message boxes: they are
  // not shown, and their text fails the archive as its reason.
  bool silent = false;

  // Installs the archives (names in UpdateFileDir) in order. True when all
  // of them installed: the journal is dropped and the archives deleted.
  // Otherwise what the run changed is put back, the archive that failed on
  // its own bytes is deleted, the failure goes to standard error, and false.
  bool Install(const std::vector<std::string>& archives);

  // Why the run failed (the first failure comes first); empty after a
  // successful run.
  const std::vector<InstallFailure>& Failures() const { return failures_; }

 private:
  class ArchiveRun;
  void Fail(std::vector<InstallFailure> failures, const std::string& archivePath);

  zip::TZipExtractor& extractor_;
  std::string installDir_;
  std::string updateFileDir_;
  std::vector<InstallFailure> failures_;
};

}  // namespace app
