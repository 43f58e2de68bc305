// The journal that makes installing the archives of a run undoable.
//
// Before the engine replaces or creates a file under the installation
// directory, the file is recorded here: an existing file keeps a second name
// (a hard link) in the journal's folder, since replacing it makes a new
// inode and leaves the old one to that name; a file or directory that did
// not exist is recorded as created. When the run fails, the journal puts
// back the replaced files (bytes and permission bits) and removes what the
// run created; when every archive has installed, the journal is dropped. A
// journal that a killed run left behind is put back at the next start.
//
// Crash safety rests on order: the second name and the record are on disk
// before the engine touches the file, and a record torn by a crash names a
// file the engine never touched. The records are dropped before the kept
// files, so a half-dropped journal is only stray files.
//
// The journal lies in the updater's own folder, which no archive can
// write. Still, it trusts no record blindly: each carries a digest, so a
// torn or damaged one is passed over, and only a record whose path is
// relative and stays inside the installation directory (outside the
// updater's folders) is carried out; restored permission bits are at most
// 0777.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace app {

// The journal could not be written, or a left-over journal not put back.
class EInstallJournalError : public platform::Exception {
  using Exception::Exception;
};

class TInstallJournal {
 public:
  // installDir is InstallDir (ending in "\"), updateFileDir UpdateFileDir;
  // the journal has a folder of its own in the updater's folder there.
  TInstallJournal(std::string installDir, std::string updateFileDir);

  // Starts the journal of a run; a journal left by an interrupted
  // installation is put back first. EInstallJournalError when that fails.
  void Begin();
  // Before the engine writes fname (a full internal path inside the
  // installation directory): records it, and the directories above it that
  // do not exist yet. A path recorded before keeps its first record.
  // EInstallJournalError when it cannot be recorded.
  void RecordFile(const std::string& fname);
  // Before the engine creates directory and the missing levels above it.
  void RecordDirectory(const std::string& directory);
  // The run has installed: the journal and the kept files go. False when
  // something of it could not be removed (reported on standard error).
  bool Drop();
  // Puts the installation back as it was before the run and drops the
  // journal; true when there was nothing to put back or all of it is back.
  // On false the journal stays, for the next start to try again.
  bool Restore();
  // A journal exists (a run is installing, or one was interrupted).
  bool Exists() const;

  // The journal's folder (internal path, ending in "\").
  const std::string& Folder() const { return folder_; }

  // One line of the journal's list, as Begin and the Record calls write it:
  // kind, permission bits, the number of the kept file, the path's length,
  // the path relative to InstallDir, and the digest of all before it.
  static std::string FormatRecord(char kind, int32_t mode, int32_t number, const std::string& relativePath);

 private:
  struct Record;
  std::vector<Record> ReadRecords() const;
  // Why a well-formed record must not be carried out; empty when it may.
  std::string Refusal(const Record& record) const;
  void Append(char kind, int32_t mode, const std::string& path);
  bool Undo(const Record& record, std::set<std::string>& touchedFolders) const;
  std::string Relative(const std::string& path) const;
  std::string KeptName(int32_t number) const;

  std::string installDir_;
  std::string updateFileDir_;
  std::string folder_;
  std::string list_;
  std::set<std::string> recorded_;
  int32_t records_ = 0;
};

// At start, before anything else: puts back an installation that a killed
// run left half done in installDir. Reported on standard error when it
// cannot; the journal then stays for the next try.
void RestoreInterruptedInstallation(const std::string& installDir);

}  // namespace app
