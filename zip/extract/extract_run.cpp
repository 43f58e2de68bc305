#include "zip/extract/extract_run.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"
#include "zip/containers/utilities.h"
#include "zip/decode/method_table.h"
#include "zip/errors.h"
#include "zip/records/method_names.h"
#include "zip/records/record_layouts.h"

namespace zip {

namespace {

constexpr size_t kSkipByReading = 1024;  // local name and extra field up to this are read over

// The attributes an extracted file or directory gets. Only an entry made on
// Unix carries permission bits in the high 16 bits; elsewhere they mean
// nothing and are not passed on. A symbolic link is extracted as a file
// holding the link's target, and a link's bits are always rwxrwxrwx: given
// to that file they would make it writable by everybody, so they are not
// passed on either.
uint32_t AttributesFor(const TZipHeaderInfo& entry) {
  namespace unix_mode = layout::unix_mode;
  if (layout::HostSystem(entry.VersionMadeBy) == layout::kHostUnix &&
      !unix_mode::IsSymbolicLink(unix_mode::Of(entry.ExternalAttributes)))
    return entry.ExternalAttributes;
  return entry.ExternalAttributes & ((1u << unix_mode::kShift) - 1);
}

}  // namespace

TExtractRun::TExtractRun(TZipExtractor& zip) : zip_(zip) {}

int32_t TExtractRun::Execute() {
  // The archive stays open across entries and part changes for the run.
  keepZipOpen_ = zip_.KeepZipOpen;
  zip_.KeepZipOpen = true;
  try {
    state_ = std::make_unique<TDecompressState>(*this);
    state_->Inflater = zip_.Inflater;
    ExtractSelected();
  } catch (...) {
    FinishRun();
    throw;
  }
  FinishRun();
  return extracted_;
}

void TExtractRun::FinishRun() {
  state_.reset();
  zip_.FilesList.Clear();
  try {
    if (sortModeChanged_) {
      sortModeChanged_ = false;
      zip_.ApplySortMode(sortMode_);
    }
    if (zip_.OnUnZipComplete) zip_.OnUnZipComplete(&zip_, extracted_);
  } catch (...) {
    zip_.KeepZipOpen = keepZipOpen_;
    throw;
  }
  zip_.KeepZipOpen = keepZipOpen_;
}

void TExtractRun::ExtractSelected() {
  // An archive whose entries overlap is refused before anything is written.
  if (zip_.SortedEntries() != nullptr) spans_.emplace(*zip_.SortedEntries());
  // A destination that cannot be created shows up as create errors later.
  if (!zip_.DestDir().empty() && !platform::DirectoryExists(zip_.DestDir())) ForceDirs(zip_.DestDir());
  // The parts of a multi-part archive are visited in directory order, so
  // that each part is asked for once.
  if (ArchiveSpansParts() && zip_.SortMode != ByNone) {
    sortMode_ = zip_.SortMode;
    sortModeChanged_ = true;
    zip_.ApplySortMode(ByNone);
  }
  totalBytes_ = 0;
  bytesWritten_ = 0;
  toDo_ = zip_.EntryCount();
  FindRewritesOntoOthers(Rules());
  SelectEntries();

  bool stopNow = false;
  if (zip_.OnStartUnZipInfo) zip_.OnStartUnZipInfo(&zip_, toDo_, totalBytes_, stopNow);
  extracted_ = 0;
  if (toDo_ <= 0 || stopNow) return;
  TSortedZip& entries = *zip_.SortedEntries();
  for (int32_t i = 0; i < entries.Count(); ++i) {
    if (!entries.Entry(i)->Selected) continue;
    do {
      EntryStep(i);
    } while (repeat_);
  }
}

/*
 * Every entry is visited once: directory entries are passed over unless
 * directories are recreated, and an entry is selected by SelectEntry when
 * that is set, else by DoAll or FilesList.
 */
void TExtractRun::SelectEntries() {
  TSortedZip* entries = zip_.SortedEntries();
  if (entries == nullptr) return;
  for (int32_t i = 0; i < entries->Count(); ++i) {
    if (zip_.DoProcessMessages) state_->PumpMessages();
    TZipHeaderInfo& entry = *entries->Entry(i);
    entry.Selected = zip_.SelectEntry ? zip_.SelectEntry(i, entry) : zip_.SelectedBySettings(entry);
    if (entry.IsDirectory() && !zip_.RecreateDirs) {
      entry.Selected = false;
      --toDo_;
      continue;
    }
    if (entry.Selected)
      totalBytes_ += entry.UncompressedSize();
    else
      --toDo_;
  }
}

/*
 * A name that names a root ("\x\a.txt", "C:\x\a.txt") is put under the
 * destination, where it may become the name of another entry's file.  Such
 * an entry is skipped: a rewrite of its name must not make it overwrite
 * another entry.  Entries of one name as stored still replace each other
 * in archive order.  The whole directory counts, whatever is selected, so
 * that every engine that shares out one archive decides alike.
 */
void TExtractRun::FindRewritesOntoOthers(const TDestinationRules& rules) {
  TSortedZip* entries = zip_.SortedEntries();
  if (entries == nullptr || !rules.recreateDirs) return;
  auto namesRoot = [&rules](const TZipHeaderInfo& entry) {
    return !entry.IsDirectory() && DestinationDirectory(rules, entry).absolute;
  };
  bool any = false;
  for (int32_t i = 0; i < entries->Count() && !any; ++i) any = namesRoot(*entries->Entry(i));
  if (!any) return;  // the common case: no full paths to compare
  std::map<std::string, int32_t> writers;
  std::vector<std::pair<int32_t, std::string>> rewritten;
  for (int32_t i = 0; i < entries->Count(); ++i) {
    const TZipHeaderInfo& entry = *entries->Entry(i);
    if (entry.IsDirectory()) continue;
    TPlannedDestination plan = PlanDestination(rules, entry);
    std::string path = platform::ExpandFileName(plan.path);
    ++writers[path];
    if (plan.destination.absolute) rewritten.emplace_back(i, std::move(path));
  }
  for (const auto& [index, path] : rewritten)
    if (writers[path] > 1) rewrittenOntoOthers_.insert(index);
}

void TExtractRun::EntryStep(int32_t index) {
  repeat_ = false;
  Fail(efNone);
  TZipHeaderInfo& entry = zip_.WorkEntry();
  entry.Assign(*zip_.SortedEntries()->Entry(index));
  const TDestinationRules& rules = Rules();
  if (entry.IsDirectory()) {
    ExtractDirectoryEntry(rules);
    return;
  }

  if (ArchiveSpansParts() && static_cast<int64_t>(entry.DiskStart()) != zip_.CurrentPart) {
    // No part beyond the range of part numbers can exist; such a disk start
    // is damage, and its 1-based number would not fit either.
    if (entry.DiskStart() >= static_cast<uint32_t>(TZipExtractor::kMaxPartCount))
      throw EBadZipFile(texts::kNotAValidZipFile);
    zip_.SwitchToPart(static_cast<int32_t>(entry.DiskStart()) + 1);
  }
  int64_t dataOffset = SkipLocalHeader();
  if (spans_) spans_->CheckEntry(entry, dataOffset);

  TPlannedDestination plan = PlanDestination(rules, entry);
  std::string fname = plan.path;
  if (!plan.inside || rewrittenOntoOthers_.count(index) != 0) {
    Fail(plan.inside ? efNameTaken : efOutsideDestination);
    Skip(srCreateError, entry.Directory() + entry.FileName(), index);
    return;
  }
  if (std::string reason = platform::UnstorablePathReason(fname); !reason.empty()) {
    Fail(efUnstorableName, reason);
    Skip(srCreateError, fname, index);
    return;
  }
  bool skip = false;
  if (zip_.OnStartUnZip) zip_.OnStartUnZip(&zip_, index, fname, skip);
  if (skip) return;  // not counted, and it stays in the totals
  // The handler may have given the entry another name: that one must stay
  // inside the destination too.
  if (fname != plan.path && !InsideDestination(rules, plan.destination, fname, false)) {
    Fail(efOutsideDestination);
    Skip(srCreateError, entry.Directory() + entry.FileName(), index);
    return;
  }
  if (TurnedAwayAsUnsupported(index)) return;
  std::string directory = platform::ExtractFilePath(fname);
  if (!platform::DirectoryExists(directory)) MakeDirectories(directory);

  if (entry.Encrypted() && !PasswordPasses(index)) {
    Fail(efEncrypted);
    Skip(srBadPassword, entry.Directory() + entry.FileName(), index);
    return;
  }
  if (zip_.OverwriteMode != Always && platform::FileExists(fname) && !MayReplace(index, fname)) {
    Fail(efNotReplaced);
    Skip(srNoOverwrite, fname, index);
    return;
  }
  ExtractFile(index, fname, entry.LocalOffset() + dataOffset + (entry.Encrypted() ? kEncryptionHeaderSize : 0));
}

/*
 * An entry the engine cannot decode fails before anything is made for it,
 * with a message that names it and what it uses: PKWARE's strong
 * encryption (its own cipher under the encryption bit), WinZip's AES
 * (method 99) or a method without a decoder.  No password is asked for:
 * none would help.  The message goes through the component's message
 * routine, where "Unknown Compression Method" went, and OnBadCRC reports
 * the entry as one whose data do not check out, with nothing decoded.
 */
bool TExtractRun::TurnedAwayAsUnsupported(int32_t index) {
  TZipHeaderInfo& entry = zip_.WorkEntry();
  const bool strong = entry.Encrypted() && (entry.Flags & layout::flags::kStrongEncryption) != 0;
  const uint16_t method = entry.CompressionMethod;
  if (!strong && MethodRoutine(method) != nullptr) return false;
  const std::string name = entry.Directory() + entry.FileName();
  if (strong) {
    Fail(efStrongEncryption, platform::Format(texts::kStrongEncryptionNotSupported, name.c_str()));
  } else {
    const char* methodName = MethodName(method);
    Fail(method == layout::cmAesEncrypted ? efAesEncryption : efUnknownMethod,
         methodName != nullptr ? platform::Format(texts::kNamedMethodNotSupported, name.c_str(), unsigned{method}, methodName)
                               : platform::Format(texts::kMethodNotSupported, name.c_str(), unsigned{method}));
  }
  zip_.ShowEngineMessage(kMsgUnknownMethod, zip_.EntryFailureText, texts::kZipError, platform::MB_OK);
  if (zip_.OnBadCRC) zip_.OnBadCRC(&zip_, 0, static_cast<int32_t>(entry.Crc32), index);
  --toDo_;  // as for any failed entry, its size stays in the totals
  return true;
}

/*
 * Nothing of a failed entry stays: any exception (a premature end, corrupt
 * data, a full disk) removes what was written for it before it ends the
 * run, and a file the entry was to replace is still there untouched.
 */
void TExtractRun::ExtractFile(int32_t index, const std::string& fname, int64_t dataStart) {
  TOutputTarget target;
  std::unique_ptr<TLFNFileStream> out = CreateOutput(fname, target);
  if (!out) {
    Fail(efCannotCreate, createError_ != 0 ? std::strerror(createError_) : std::string());
    Skip(srCreateError, fname, index);
    return;
  }
  bool decoded = false;
  try {
    state_->BeginEntry(*out);
    ArchiveStream().Seek(dataStart, platform::soFromBeginning);
    decoded = Decode();
    state_->EndEntry();
    if (decoded) FinishOutput(*out, target);
  } catch (...) {
    state_->EndEntry();
    out.reset();
    platform::DeleteFile(target.written);
    throw;
  }
  out.reset();
  Verdict(index, fname, target, decoded);
}

/*
 * An entry passes when it decoded to exactly its declared size and its
 * CRC-32 matches: the CRC covers only what was written, so a short output
 * (a stored entry declared far larger than its data, an unknown method)
 * could otherwise pass with the CRC of its few bytes.  A failure is
 * reported as a bad CRC, which is what the entry's data then fail.
 */
void TExtractRun::Verdict(int32_t index, const std::string& fname, const TOutputTarget& target, bool decoded) {
  TZipHeaderInfo& entry = zip_.WorkEntry();
  uint32_t crc = ~state_->Crc;
  bool sound = decoded && state_->BytesWritten == static_cast<uint64_t>(entry.UncompressedSize()) && crc == entry.Crc32;
  if (sound && target.temporary && !platform::RenameFile(target.written, fname)) {
    int error = errno;
    platform::DeleteFile(target.written);
    Fail(efCannotCreate, std::strerror(error));
    Skip(srCreateError, fname, index);
    return;
  }
  if (sound) {
    if (zip_.OnEndUnZip) zip_.OnEndUnZip(&zip_, index, fname);
    ++extracted_;
    return;
  }
  if (decoded && state_->Damage != nullptr)
    Fail(efDamagedData, state_->Damage);
  else if (decoded)
    Fail(state_->BytesWritten == static_cast<uint64_t>(entry.UncompressedSize()) ? efBadCrc : efWrongSize);
  if (entry.Encrypted()) {
    // A wrong password can pass the header check by chance (1 in 256).
    Fail(efEncrypted);
    repeat_ = NewPasswordGiven(index);
    if (!repeat_ && zip_.OnSkippingFile)
      zip_.OnSkippingFile(&zip_, srBadPassword, entry.Directory() + entry.FileName(), index, retry_);
  } else if (zip_.OnBadCRC) {
    zip_.OnBadCRC(&zip_, static_cast<int32_t>(crc), static_cast<int32_t>(entry.Crc32), index);
  }
  platform::DeleteFile(target.written);
  if (!repeat_) --toDo_;
}

void TExtractRun::MakeDirectories(const std::string& directory) {
  for (const std::string& level : ForceDirs(directory))
    madeDirs_.insert(platform::ExcludeTrailingBackslash(platform::ExpandFileName(level)));
}

// The destination never counts, even when an entry's directory had to make
// it again.
bool TExtractRun::MadeByThisRun(const TDestinationRules& rules, const std::string& directory) const {
  std::string full = platform::ExcludeTrailingBackslash(platform::ExpandFileName(directory));
  return full != platform::ExcludeTrailingBackslash(rules.fullDestDir) && madeDirs_.count(full) != 0;
}

const TDestinationRules& TExtractRun::Rules() {
  if (!rules_ || rules_->destDir != zip_.DestDir() || rules_->recreateDirs != zip_.RecreateDirs)
    rules_.emplace(zip_.DestDir(), zip_.RecreateDirs, &zip_.RelativePathList);
  return *rules_;
}

void TExtractRun::ExtractDirectoryEntry(const TDestinationRules& rules) {
  TZipHeaderInfo& entry = zip_.WorkEntry();
  TPlannedDestination plan = PlanDestination(rules, entry);
  const TEntryDestination& destination = plan.destination;
  if (!plan.inside) return;  // passed over, not counted
  // Failures are ignored: a directory that cannot be made shows up as create
  // errors of the files in it.
  if (zip_.RecreateDirs && !platform::DirectoryExists(destination.directory)) MakeDirectories(destination.directory);
  // Only a directory this run made takes the entry's attributes: not the
  // destination itself (an entry "./" or an empty name), not a directory
  // that was there before, and never one behind a symbolic link.
  if (zip_.RetainAttributes && MadeByThisRun(rules, destination.directory))
    platform::FileSetAttr(destination.directory, AttributesFor(entry));
  ++extracted_;
}

// Only the lengths of the name and the extra field are taken from the local
// header; the rest of it is not examined (the directory is what counts).
int64_t TExtractRun::SkipLocalHeader() {
  platform::TStream& archive = ArchiveStream();
  archive.Seek(zip_.WorkEntry().LocalOffset(), platform::soFromBeginning);
  std::array<uint8_t, layout::local::kSize> header{};
  if (archive.Read(header.data(), header.size()) != static_cast<int64_t>(header.size()))
    throw EFatalUnzipError(texts::kPrematureEnd);
  layout::LeReader fields(header);
  int64_t variable = fields.U16At(layout::local::kNameLength) + fields.U16At(layout::local::kExtraLength);
  // The name and extra field are usually short and already in the archive
  // stream's read-ahead, often with the entry's data behind them: reading
  // past them keeps that read-ahead, where a seek would throw it away. A
  // short read here only means the data are missing, which the decoder's
  // own read reports after the seek to the data.
  std::array<uint8_t, kSkipByReading> skipped{};
  if (variable <= static_cast<int64_t>(kSkipByReading))
    archive.Read(skipped.data(), variable);
  else
    archive.Seek(variable, platform::soFromCurrent);
  return static_cast<int64_t>(layout::local::kSize) + variable;
}

bool TExtractRun::MayReplace(int32_t index, std::string& fname) {
  TZipHeaderInfo& entry = zip_.WorkEntry();
  switch (zip_.OverwriteMode) {
    case Always:
      return true;
    case Never:
      return false;
    case Prompt: {
      if (zip_.OnPromptForOverwrite) {
        bool overwrite = false;
        zip_.OnPromptForOverwrite(&zip_, overwrite, index, fname);
        return overwrite;
      }
      std::string text = texts::kReplaceExistingFile + entry.FileName() + "?";
      return zip_.ShowEngineMessage(kMsgReplaceFile, text, texts::kFileExistsAlert, platform::MB_YESNO) ==
             platform::IDYES;
    }
    case ifNewer:
    case ifOlder: {
      // Both are local DOS date-times; a date that does not exist raises the
      // platform's conversion error, which ends the run.
      platform::TDateTime entryTime = platform::DosDateTimeToDateTime(entry.FileDateTime);
      platform::TDateTime fileTime = platform::DosDateTimeToDateTime(static_cast<uint32_t>(platform::FileAge(fname)));
      return zip_.OverwriteMode == ifNewer ? entryTime > fileTime : entryTime < fileTime;
    }
  }
  return false;
}

/*
 * A new file is created in place.  Creating over something the existence
 * test did not see as a file (a dangling link) replaces it; a read-only
 * file makes the creation fail, and with ReplaceReadOnly its read-only
 * attribute is cleared and the creation tried once more.  The file is not
 * given its declared size beforehand: its size is what was written, and a
 * crafted size cannot leave a huge file behind.
 */
std::unique_ptr<TLFNFileStream> TExtractRun::CreateOutput(const std::string& fname, TOutputTarget& target) {
  target = TOutputTarget{fname};
  if (platform::FileExists(fname)) return CreateReplacement(fname, target);
  for (int attempt = 1;; ++attempt) {
    try {
      return std::make_unique<TLFNFileStream>(fname, zip_.StreamBufferSize, zip_.FlushFilesOnClose, platform::fmCreate);
    } catch (const platform::EFCreateError& error) {
      createError_ = error.SystemError();
      if (!zip_.ReplaceReadOnly || attempt > 1) return nullptr;
      int64_t attributes = platform::FileGetAttr(fname);
      // Whether this helped shows in the second attempt.
      if (attributes >= 0 && (attributes & platform::faReadOnly) != 0)
        platform::FileSetAttr(fname, static_cast<uint32_t>(attributes & ~int64_t{platform::faReadOnly}));
    } catch (const platform::EStreamError& error) {
      createError_ = error.SystemError();
      return nullptr;
    } catch (const platform::Exception&) {
      createError_ = 0;
      return nullptr;
    }
  }
}

/*
 * An existing file is replaced through a new file beside it, renamed over
 * it once the entry has passed.  The old file is not touched before that:
 * a read-only one is refused without ReplaceReadOnly and otherwise simply
 * renamed over (its attribute is not cleared), and whoever kept a link to
 * it (the installation's undo record) keeps it as it was.  Its permission
 * bits are remembered for an entry that carries none of its own.
 */
std::unique_ptr<TLFNFileStream> TExtractRun::CreateReplacement(const std::string& fname, TOutputTarget& target) {
  target.keptPermissions = platform::FilePermissions(fname);
  if (target.keptPermissions >= 0 && (target.keptPermissions & layout::unix_mode::kWriteBits) == 0 &&
      !zip_.ReplaceReadOnly) {
    createError_ = EACCES;
    return nullptr;
  }
  try {
    target.written = platform::CreateUniqueFile(platform::ExtractFilePath(fname));
    target.temporary = true;
    return std::make_unique<TLFNFileStream>(target.written, zip_.StreamBufferSize, zip_.FlushFilesOnClose,
                                            platform::fmOpenReadWrite);
  } catch (const platform::Exception& error) {
    const auto* streamError = dynamic_cast<const platform::EStreamError*>(&error);
    createError_ = streamError != nullptr ? streamError->SystemError() : 0;
    if (target.temporary) platform::DeleteFile(target.written);
    return nullptr;
  }
}

bool TExtractRun::Decode() {
  TZipHeaderInfo& entry = zip_.WorkEntry();
  TMethodRoutine routine = MethodRoutine(entry.CompressionMethod);
  if (routine == nullptr) return false;  // EntryStep has turned such an entry away already
  // Each of these fails the entry alone; the run goes on.
  try {
    routine(*state_);
  } catch (const EBiggerThanUncompressed& error) {
    Fail(efWrongSize, error.what());
    return false;
  } catch (const EStreamTruncated& error) {
    Fail(efDamagedData, error.what());
    return false;
  } catch (const EDamagedData& error) {
    Fail(efDamagedData, error.what());
    return false;
  } catch (const EZCompressionError& error) {
    // Damaged Deflate data end the run, but in an encrypted entry they are
    // what a wrong password that passed the check byte (1 in 256) decrypts
    // to: the verdict takes the entry for a wrong password, as it does when
    // such noise inflates to a bad CRC.
    if (!entry.Encrypted()) throw;
    Fail(efDamagedData, error.what());
    return false;
  }
  return true;
}

/*
 * The buffered output still holds the tail of the file.  It is written out
 * here and checked, because a write that fails when the stream is closed
 * could not be reported, and a file missing its tail would pass the CRC
 * verdict (the CRC covers what was handed to the stream).  Time and
 * attributes are then set through the open handle, which spares reopening
 * the file by name and cannot be led elsewhere by a link.
 */
void TExtractRun::FinishOutput(TLFNFileStream& out, const TOutputTarget& target) {
  if (out.State() == TBufferState::Writing && !out.FlushBuffer()) throw ECantWriteUCF(texts::kCantWriteUCF);
  // A date the file system cannot hold leaves the extraction time; the data
  // are complete, so this is no entry failure.
  platform::FileSetDate(out.Handle(), platform::FixDosDateTime(zip_.WorkEntry().FileDateTime));
  // Likewise a file system without permission bits keeps its own.
  if (zip_.RetainAttributes) platform::FileSetAttr(out.Handle(), AttributesFor(zip_.WorkEntry()), target.keptPermissions);
}

/*
 * The header's twelfth byte, decrypted, must equal the check byte.  An
 * empty password never passes.  The check byte of an entry with a data
 * descriptor comes from the time exactly as stored: the directory reader
 * repairs impossible times, and a repaired byte would fail even the right
 * password.  Each new password from OnBadPassword rereads the same twelve
 * bytes with fresh keys.
 */
bool TExtractRun::PasswordPasses(int32_t index) {
  TZipHeaderInfo& entry = zip_.WorkEntry();
  const uint8_t check = PasswordCheckByte(entry.HasDataDescriptor(), entry.StoredFileDateTime, entry.Crc32);
  for (;;) {
    std::array<uint8_t, kEncryptionHeaderSize> header{};
    int64_t got = ArchiveStream().Read(header.data(), kEncryptionHeaderSize);
    entry.SetCompressedSize(entry.CompressedSize() - kEncryptionHeaderSize);
    crypto_.Init(zip_.Password);
    crypto_.Decrypt(header);
    if (!zip_.Password.empty() && got == kEncryptionHeaderSize && header.back() == check) return true;
    if (!NewPasswordGiven(index)) return false;
    ArchiveStream().Seek(-got, platform::soFromCurrent);
    entry.SetCompressedSize(entry.CompressedSize() + kEncryptionHeaderSize);
  }
}

bool TExtractRun::NewPasswordGiven(int32_t index) {
  if (!zip_.OnBadPassword) return false;
  std::string answer = zip_.Password;
  zip_.OnBadPassword(&zip_, index, answer);
  if (answer == zip_.Password) return false;
  zip_.Password = answer;
  return true;
}

void TExtractRun::Fail(TEntryFailure failure, std::string text) {
  zip_.EntryFailure = failure;
  zip_.EntryFailureText = std::move(text);
}

void TExtractRun::Skip(TSkipReason reason, const std::string& fname, int32_t index) {
  if (zip_.OnSkippingFile) zip_.OnSkippingFile(&zip_, reason, fname, index, retry_);
  TakeOutOfTotals(zip_.WorkEntry());
}

void TExtractRun::TakeOutOfTotals(const TZipHeaderInfo& entry) {
  --toDo_;
  totalBytes_ -= entry.UncompressedSize();
}

platform::TStream* TExtractRun::NextPart() {
  platform::TStream* part = nullptr;
  zip_.NextPart(zip_.WorkEntry(), part);
  return part;
}

// The keys run on from the header check, block after block.
void TExtractRun::DecryptCompressedBlock(uint8_t* block, int32_t length) {
  if (zip_.OnDecrypt)
    zip_.OnDecrypt(&zip_, block, length, zip_.Password);
  else
    crypto_.Decrypt({block, static_cast<size_t>(length)});
}

void TExtractRun::DecryptStoredBlock(uint8_t* block, int32_t length) {
  if (!zip_.Password.empty()) crypto_.Decrypt({block, static_cast<size_t>(length)});
}

void TExtractRun::BlockWritten(uint64_t entryBytesWritten, uint32_t blockSize) {
  bytesWritten_ += blockSize;
  if (zip_.OnFilePercentDone)
    zip_.OnFilePercentDone(&zip_, PercentOf(static_cast<int64_t>(entryBytesWritten), zip_.WorkEntry().UncompressedSize()));
  if (zip_.OnTotalPercentDone) zip_.OnTotalPercentDone(&zip_, PercentOf(bytesWritten_, totalBytes_));
}

}  // namespace zip
