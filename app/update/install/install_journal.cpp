#include "app/update/install/install_journal.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/update/installation_paths.h"
#include "app/update/update_log.h"
#include "platform/durable_files.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "zip/decode/crc32.h"

namespace app {

namespace {

// The journal's folder in the updater's folder, and its list of records.
constexpr char kJournalFolder[] = "journal\\";
constexpr char kListName[] = "records";
constexpr char kKeptSuffix[] = ".old";

// Record kinds. A record is one line: the kind, the permission bits in
// octal, the number of the kept file, the path's length in decimal, the path
// itself (relative to InstallDir) and the digest, separated by single
// spaces. The length makes any byte in a name safe; the digest (CRC-32 of
// everything before its space, eight hex digits) shows a record torn by a
// crash or damaged afterwards.
constexpr char kReplaced = 'R';
constexpr char kCreatedFile = 'C';
constexpr char kCreatedDir = 'D';
constexpr size_t kDigestDigits = 8;
// Permission bits a record may put back: never setuid, setgid or sticky.
constexpr int32_t kRestorableBits = 0777;

// what is GBK (it names internal paths).
void Report(const std::string& what) { ReportFailure(platform::GbkToUtf8(what)); }

uint32_t Digest(std::string_view bytes) {
  return ~zip::UpdateCrcRegister(~0u, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Reads a number in base followed by a space at pos; false when there is none.
bool ReadField(std::string_view bytes, size_t& pos, int base, int64_t& value) {
  size_t space = bytes.find(' ', pos);
  if (space == std::string_view::npos) return false;
  auto [end, error] = std::from_chars(bytes.data() + pos, bytes.data() + space, value, base);
  if (error != std::errc() || end != bytes.data() + space || value < 0) return false;
  pos = space + 1;
  return true;
}

void RemoveUnfinishedFiles(const std::string& folder) {
  const std::string prefix = platform::kUniqueNamePrefix;
  for (const std::string& name : platform::NamesIn(folder))
    if (name.starts_with(prefix)) platform::DeleteFile(folder + name);
}

}  // namespace

struct TInstallJournal::Record {
  char kind = 0;
  int32_t mode = 0;
  int32_t number = 0;  // the kept file of a replaced one is named after it
  std::string path;    // relative to InstallDir
};

namespace {

// The record that starts at pos when it is whole and its digest matches;
// pos then points past it.
template <typename Record>
std::optional<Record> ParseRecordAt(std::string_view bytes, size_t& pos) {
  size_t at = pos;
  if (at + 2 > bytes.size() || bytes[at + 1] != ' ') return std::nullopt;
  Record record;
  record.kind = bytes[at];
  at += 2;
  int64_t mode = 0;
  int64_t number = 0;
  int64_t length = 0;
  if (!ReadField(bytes, at, 8, mode) || !ReadField(bytes, at, 10, number) || !ReadField(bytes, at, 10, length) ||
      number > INT32_MAX || bytes.size() - at < static_cast<uint64_t>(length) + 1 + kDigestDigits + 1)
    return std::nullopt;
  record.path = std::string(bytes.substr(at, static_cast<size_t>(length)));
  size_t digestAt = at + static_cast<size_t>(length) + 1;
  uint32_t digest = 0;
  auto [end, error] = std::from_chars(bytes.data() + digestAt, bytes.data() + digestAt + kDigestDigits, digest, 16);
  if (bytes[digestAt - 1] != ' ' || error != std::errc() || end != bytes.data() + digestAt + kDigestDigits ||
      bytes[digestAt + kDigestDigits] != '\n' || digest != Digest(bytes.substr(pos, digestAt - 1 - pos)))
    return std::nullopt;
  record.mode = static_cast<int32_t>(mode & kRestorableBits);
  record.number = static_cast<int32_t>(number);
  pos = digestAt + kDigestDigits + 1;
  return record;
}

}  // namespace

TInstallJournal::TInstallJournal(std::string installDir, std::string updateFileDir)
    : installDir_(std::move(installDir)),
      updateFileDir_(std::move(updateFileDir)),
      folder_(UpdaterDirOf(updateFileDir_) + kJournalFolder),
      list_(folder_ + kListName) {}

bool TInstallJournal::Exists() const { return platform::KindOf(folder_) != platform::PathKind::kNone; }

std::string TInstallJournal::FormatRecord(char kind, int32_t mode, int32_t number, const std::string& relativePath) {
  char head[64];
  std::snprintf(head, sizeof head, "%c %04o %d %zu ", kind, static_cast<unsigned>(mode), number,
                relativePath.size());
  std::string record = head + relativePath;
  char digest[16];
  std::snprintf(digest, sizeof digest, " %08x\n", Digest(record));
  return record + digest;
}

void TInstallJournal::Begin() {
  if (!Restore()) throw EInstallJournalError("an interrupted installation could not be put back");
  recorded_.clear();
  records_ = 0;
  // The folder, the empty list and their names are on disk before the first
  // record can matter.
  std::string updaterDir = UpdaterDirOf(updateFileDir_);
  if (!MakeUpdaterDir(updateFileDir_) || (!platform::DirectoryExists(folder_) && !platform::CreateDir(folder_)) ||
      !platform::AppendDurably(list_, "") ||
      !platform::SyncToDisk(folder_) || !platform::SyncToDisk(updaterDir))
    throw EInstallJournalError("the installation journal cannot be started in " + folder_);
}

void TInstallJournal::RecordFile(const std::string& fname) {
  std::string path = platform::ExpandFileName(fname);
  if (recorded_.count(path) != 0) return;
  RecordDirectory(platform::ExtractFilePath(path));
  switch (platform::KindOf(path)) {
    case platform::PathKind::kDirectory:
      return;  // the engine cannot put a file there; it skips the entry
    case platform::PathKind::kNone:
      Append(kCreatedFile, 0, path);
      break;
    default: {
      // The bits of a regular file; a link has none of its own (recorded as
      // 0 and never put back).
      int32_t mode = std::max(platform::FilePermissions(path), 0);
      if (!platform::KeepSecondName(path, KeptName(records_)) || !platform::SyncToDisk(folder_))
        throw EInstallJournalError("the file " + path + " cannot be kept for the installation journal");
      // The record holds the bits as they were, whatever later happens to
      // the inode the kept name shares.
      Append(kReplaced, mode, path);
      break;
    }
  }
  recorded_.insert(path);
}

void TInstallJournal::RecordDirectory(const std::string& directory) {
  std::string root = platform::ExcludeTrailingBackslash(platform::ExpandFileName(installDir_));
  // Outermost first, so that undoing in reverse removes the innermost first.
  for (const std::string& level : platform::MissingFolders(platform::ExpandFileName(directory), root.size())) {
    if (recorded_.count(level) != 0) continue;
    Append(kCreatedDir, 0, level);
    recorded_.insert(level);
  }
}

void TInstallJournal::Append(char kind, int32_t mode, const std::string& path) {
  std::string relative = Relative(path);
  if (relative.empty()) throw EInstallJournalError("the path " + path + " lies outside the installation");
  if (!platform::AppendDurably(list_, FormatRecord(kind, mode, records_, relative)))
    throw EInstallJournalError("the installation journal " + list_ + " cannot be written");
  ++records_;
}

std::vector<TInstallJournal::Record> TInstallJournal::ReadRecords() const {
  std::string bytes;
  if (platform::KindOf(list_) == platform::PathKind::kFile && !platform::ReadWholeFile(list_, bytes))
    throw EInstallJournalError("the installation journal " + list_ + " cannot be read");
  std::vector<Record> records;
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (std::optional<Record> record = ParseRecordAt<Record>(bytes, pos)) {
      std::string refusal = Refusal(*record);
      if (refusal.empty())
        records.push_back(std::move(*record));
      else
        Report("a record of the installation journal is ignored: " + refusal);
      continue;
    }
    // Torn by a crash, or damaged: passed over up to the next line.
    Report("a damaged record of the installation journal is ignored");
    size_t next = bytes.find('\n', pos);
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return records;
}

std::string TInstallJournal::Refusal(const Record& record) const {
  if (record.kind != kReplaced && record.kind != kCreatedFile && record.kind != kCreatedDir)
    return "an unknown kind of record";
  if (record.path.empty() || platform::IsAbsolutePath(record.path) || record.path.front() == '\\')
    return "the path " + record.path + " is not relative";
  // Resolved the way the file system resolves "." and "..".
  std::string full = platform::ExpandFileName(installDir_ + record.path);
  std::string root = platform::IncludeTrailingBackslash(platform::ExpandFileName(installDir_));
  if (full.size() <= root.size() || !full.starts_with(root))
    return "the path " + record.path + " leads outside the installation";
  std::string updateFiles = platform::ExcludeTrailingBackslash(platform::ExpandFileName(updateFileDir_));
  if (platform::AnsiSameText(full.substr(0, updateFiles.size()), updateFiles) &&
      (full.size() == updateFiles.size() || full[updateFiles.size()] == '\\'))
    return "the path " + record.path + " lies in the updater's folder";
  return std::string();
}

bool TInstallJournal::Restore() {
  if (!Exists()) return true;
  std::vector<Record> records;
  try {
    records = ReadRecords();
  } catch (const EInstallJournalError& error) {
    Report(error.what());
    return false;
  }
  bool complete = true;
  std::set<std::string> touchedFolders;
  for (auto record = records.rbegin(); record != records.rend(); ++record)
    complete = Undo(*record, touchedFolders) && complete;
  // The engine writes a replacing file beside the one it replaces; a run
  // killed meanwhile leaves it there.
  std::set<std::string> replacedIn;
  for (const Record& record : records)
    if (record.kind == kReplaced) replacedIn.insert(platform::ExtractFilePath(installDir_ + record.path));
  for (const std::string& folder : replacedIn) RemoveUnfinishedFiles(folder);
  // What was put back is on disk before the journal that describes it goes.
  for (const std::string& folder : touchedFolders) platform::SyncToDisk(folder);
  if (!complete) return false;
  return Drop();
}

bool TInstallJournal::Undo(const Record& record, std::set<std::string>& touchedFolders) const {
  std::string path = installDir_ + record.path;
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
        platform::SetPermissionBits(path, record.mode & kRestorableBits);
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
      return true;  // refused when read
  }
}

bool TInstallJournal::Drop() {
  bool dropped = true;
  if (platform::KindOf(list_) != platform::PathKind::kNone)
    dropped = platform::DeleteFile(list_) && platform::SyncToDisk(folder_);
  for (const std::string& name : platform::NamesIn(folder_)) dropped = platform::DeleteFile(folder_ + name) && dropped;
  dropped = platform::RemoveEmptyDir(folder_) && dropped;
  platform::SyncToDisk(UpdaterDirOf(updateFileDir_));
  if (!dropped) Report("the installation journal in " + folder_ + " cannot be removed");
  return dropped;
}

// The path relative to InstallDir; empty when it does not lie inside it.
std::string TInstallJournal::Relative(const std::string& path) const {
  std::string root = platform::IncludeTrailingBackslash(platform::ExpandFileName(installDir_));
  std::string full = platform::ExpandFileName(path);
  bool inside = full.size() > root.size() && full.starts_with(root);
  return inside ? full.substr(root.size()) : std::string();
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
