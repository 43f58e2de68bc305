#include "app/install_journal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "app/installation_paths.h"
#include "platform/durable_files.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace app {

namespace {

// The journal's folder in UpdateFileDir, and its list of records. The
// leading dot keeps it apart from archive names, which the file server
// lists.
constexpr char kJournalFolder[] = ".install-journal\\";
constexpr char kListName[] = "journal";
constexpr char kKeptSuffix[] = ".old";

// Record kinds. A record is one line: the kind, the permission bits in
// octal, the path's length in decimal and the path itself (relative to
// InstallDir, or absolute), separated by single spaces. The length makes
// any byte in a name safe and shows a record torn by a crash.
constexpr char kReplaced = 'R';
constexpr char kCreatedFile = 'C';
constexpr char kCreatedDir = 'D';

// what is GBK (it names internal paths).
void Report(const std::string& what) { std::fprintf(stderr, "update: %s\n", platform::GbkToUtf8(what).c_str()); }

// Reads a number followed by a space at pos; false when there is none.
bool ReadField(const std::string& bytes, size_t& pos, int base, int64_t& value) {
  size_t space = bytes.find(' ', pos);
  if (space == std::string::npos) return false;
  auto [end, error] = std::from_chars(bytes.data() + pos, bytes.data() + space, value, base);
  if (error != std::errc() || end != bytes.data() + space || value < 0) return false;
  pos = space + 1;
  return true;
}

}  // namespace

struct TInstallJournal::Record {
  char kind = 0;
  int32_t mode = 0;
  std::string path;
  int32_t number = 0;  // the kept file of a replaced one is named after it
};

namespace {

// The complete records of a list; a torn or damaged tail ends the list.
template <typename Record>
std::vector<Record> ParseRecords(const std::string& bytes) {
  std::vector<Record> records;
  size_t pos = 0;
  while (pos + 2 <= bytes.size() && bytes[pos + 1] == ' ') {
    Record record;
    record.kind = bytes[pos];
    pos += 2;
    int64_t mode = 0;
    int64_t length = 0;
    if (!ReadField(bytes, pos, 8, mode) || !ReadField(bytes, pos, 10, length)) break;
    if (bytes.size() - pos < static_cast<uint64_t>(length) + 1 || bytes[pos + length] != '\n') break;
    record.mode = static_cast<int32_t>(mode & 07777);
    record.path = bytes.substr(pos, static_cast<size_t>(length));
    record.number = static_cast<int32_t>(records.size());
    records.push_back(std::move(record));
    pos += static_cast<size_t>(length) + 1;
  }
  return records;
}

void RemoveUnfinishedFiles(const std::string& folder) {
  const std::string prefix = platform::kUniqueNamePrefix;
  for (const std::string& name : platform::NamesIn(folder))
    if (name.starts_with(prefix)) platform::DeleteFile(folder + name);
}

}  // namespace

TInstallJournal::TInstallJournal(std::string installDir, std::string updateFileDir)
    : installDir_(std::move(installDir)),
      updateFileDir_(std::move(updateFileDir)),
      folder_(updateFileDir_ + kJournalFolder),
      list_(folder_ + kListName) {}

bool TInstallJournal::Exists() const { return platform::KindOf(folder_) != platform::PathKind::kNone; }

void TInstallJournal::Begin() {
  if (!Restore()) throw EInstallJournalError("an interrupted installation could not be put back");
  recorded_.clear();
  records_ = 0;
  // The folder, the empty list and their names are on disk before the first
  // record can matter.
  if (!platform::CreateDir(folder_) || !platform::AppendDurably(list_, "") || !platform::SyncToDisk(folder_) ||
      !platform::SyncToDisk(updateFileDir_))
    throw EInstallJournalError("the installation journal cannot be started in " + folder_);
}

void TInstallJournal::RecordFile(const std::string& fname) {
  if (recorded_.count(fname) != 0) return;
  RecordDirectory(platform::ExtractFilePath(fname));
  switch (platform::KindOf(fname)) {
    case platform::PathKind::kDirectory:
      return;  // the engine cannot put a file there; it skips the entry
    case platform::PathKind::kNone:
      Append(kCreatedFile, 0, fname);
      break;
    default: {
      // The bits of a regular file; a link has none of its own (recorded as
      // 0 and never put back).
      int32_t mode = std::max(platform::FilePermissions(fname), 0);
      if (!platform::KeepSecondName(fname, KeptName(records_)) || !platform::SyncToDisk(folder_))
        throw EInstallJournalError("the file " + fname + " cannot be kept for the installation journal");
      // The record holds the bits as they were, whatever later happens to
      // the inode the kept name shares.
      Append(kReplaced, mode, fname);
      break;
    }
  }
  recorded_.insert(fname);
}

void TInstallJournal::RecordDirectory(const std::string& directory) {
  std::vector<std::string> missing;
  std::string root = platform::ExcludeTrailingBackslash(installDir_);
  for (std::string level = platform::ExcludeTrailingBackslash(directory);
       level.size() > root.size() && platform::KindOf(level) == platform::PathKind::kNone;
       level = platform::ExcludeTrailingBackslash(platform::ExtractFilePath(level)))
    missing.push_back(level);
  // Outermost first, so that undoing in reverse removes the innermost first.
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    if (recorded_.count(*level) != 0) continue;
    Append(kCreatedDir, 0, *level);
    recorded_.insert(*level);
  }
}

void TInstallJournal::Append(char kind, int32_t mode, const std::string& path) {
  std::string relative = Relative(path);
  char head[32];
  std::snprintf(head, sizeof head, "%c %04o %zu ", kind, static_cast<unsigned>(mode), relative.size());
  if (!platform::AppendDurably(list_, head + relative + "\n"))
    throw EInstallJournalError("the installation journal " + list_ + " cannot be written");
  ++records_;
}

bool TInstallJournal::Restore() {
  if (!Exists()) return true;
  std::string bytes;
  if (platform::KindOf(list_) == platform::PathKind::kFile && !platform::ReadWholeFile(list_, bytes)) {
    Report("the installation journal " + list_ + " cannot be read");
    return false;
  }
  std::vector<Record> records = ParseRecords<Record>(bytes);
  bool complete = true;
  std::set<std::string> touchedFolders;
  for (auto record = records.rbegin(); record != records.rend(); ++record)
    complete = Undo(*record, touchedFolders) && complete;
  // The engine writes a replacing file beside the one it replaces; a run
  // killed meanwhile leaves it there.
  std::set<std::string> replacedIn;
  for (const Record& record : records)
    if (record.kind == kReplaced) replacedIn.insert(platform::ExtractFilePath(Resolve(record.path)));
  for (const std::string& folder : replacedIn) RemoveUnfinishedFiles(folder);
  // What was put back is on disk before the journal that describes it goes.
  for (const std::string& folder : touchedFolders) platform::SyncToDisk(folder);
  if (!complete) return false;
  return Drop();
}

bool TInstallJournal::Undo(const Record& record, std::set<std::string>& touchedFolders) const {
  std::string path = Resolve(record.path);
  platform::PathKind kind = platform::KindOf(path);
  touchedFolders.insert(platform::ExtractFilePath(path));
  switch (record.kind) {
    case kReplaced: {
      std::string kept = KeptName(record.number);
      if (platform::KindOf(kept) == platform::PathKind::kNone) return true;  // put back before
      if (!platform::RenameFile(kept, path)) {
        Report("the file " + path + " cannot be put back from " + kept);
        return false;
      }
      if (platform::KindOf(path) == platform::PathKind::kFile)
        platform::SetPermissionBits(path, record.mode);
      return true;
    }
    case kCreatedFile:
      if (kind == platform::PathKind::kNone || kind == platform::PathKind::kDirectory) return true;
      if (platform::DeleteFile(path)) return true;
      Report("the file " + path + " that the installation created cannot be removed");
      return false;
    case kCreatedDir:
      // A directory that holds something else now stays.
      if (kind == platform::PathKind::kDirectory) platform::RemoveEmptyDir(path);
      touchedFolders.insert(platform::ExtractFilePath(platform::ExcludeTrailingBackslash(path)));
      return true;
    default:
      return true;  // no record of this kind is written
  }
}

bool TInstallJournal::Drop() {
  bool dropped = true;
  if (platform::KindOf(list_) != platform::PathKind::kNone)
    dropped = platform::DeleteFile(list_) && platform::SyncToDisk(folder_);
  for (const std::string& name : platform::NamesIn(folder_)) dropped = platform::DeleteFile(folder_ + name) && dropped;
  dropped = platform::RemoveEmptyDir(folder_) && dropped;
  platform::SyncToDisk(updateFileDir_);
  if (!dropped) Report("the installation journal in " + folder_ + " cannot be removed");
  return dropped;
}

std::string TInstallJournal::Relative(const std::string& path) const {
  bool inside = path.size() > installDir_.size() && path.starts_with(installDir_);
  return inside ? path.substr(installDir_.size()) : path;
}

std::string TInstallJournal::Resolve(const std::string& path) const {
  return platform::IsAbsolutePath(path) ? path : installDir_ + path;
}

std::string TInstallJournal::KeptName(int32_t number) const {
  return folder_ + std::to_string(number) + kKeptSuffix;
}

void RestoreInterruptedInstallation(const std::string& installDir) {
  TInstallJournal journal(installDir, UpdateFileDirOf(installDir));
  if (journal.Exists() && !journal.Restore())
    Report("an interrupted installation could not be put back; the next start tries again");
}

}  // namespace app
