// The extraction component (the form's uzip1): it reads an archive's
// directory, keeps it while the archive file stays unchanged, switches
// between the parts of a multi-part archive, and extracts entries to disk.
//
// The class is one component, implemented in several places:
//   zip/directory  the archive file, its directory and the recovery paths
//   zip/parts      parts of multi-part archives and the message routine
//   zip/extract    UnZip with its settings and events
// This header keeps the same sections in that order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/persistent.h"
#include "platform/stream.h"
#include "platform/string_list.h"
#include "zip/decode/inflater.h"
#include "zip/records/end_central.h"
#include "zip/records/sorted_zip.h"
#include "zip/records/zip_header_info.h"
#include "zip/streams/lfn_file_stream.h"

namespace zip {

class TZipExtractor;

// What a missing end record is taken to mean.
enum TIncompleteZipMode : uint8_t {
  izAssumeMulti = 0,    // the rest of a multi-part archive is missing
  izAssumeBad = 1,      // the archive is damaged: rebuild from the local headers
  izAssumeNotAZip = 2,  // the file is no archive
};

// Why the last directory read failed. Several reasons reach the user as the
// same text; the engine keeps which one it was.
enum TDirectoryFailure : uint8_t {
  dfNone = 0,
  dfIncomplete = 1,          // no end record, taken for a part of a multi-part archive
  dfNotAZip = 2,             // no end record, taken for no archive at all
  dfNoLocalHeaders = 3,      // the directory was to be rebuilt, but no local header was found
  dfPartOutOfRange = 4,      // the end record names a part beyond the last possible one
  dfBadCentralHeader = 5,    // a central header of a multi-part archive is unreadable
  dfOverlappedEntries = 6,   // two central headers claim one local header
  dfEntriesMissing = 7,      // fewer entries were found than the end record declares
};

// Why the last entry that did not pass failed. The events report the
// failure as before (OnSkippingFile, OnBadCRC); the kind and, where there is
// one, the system's or the decoder's text are kept on the component, set
// before the event fires.
enum TEntryFailure : uint8_t {
  efNone = 0,
  efBadCrc = 1,              // decoded to its declared size, but the CRC-32 differs
  efWrongSize = 2,           // decoded to more or fewer bytes than declared
  efDamagedData = 3,         // the compressed data are damaged or end early
  efUnknownMethod = 4,       // a compression method the engine does not decode
  efEncrypted = 5,           // encrypted, and no password or a wrong one
  efOutsideDestination = 6,  // its name leads outside the destination
  efCannotCreate = 7,        // its file cannot be created or put in place
  efNotReplaced = 8,         // an existing file the overwrite rules keep
  efNameTaken = 9,           // its name, put under the destination for naming a root, is another entry's
  efAesEncryption = 10,      // encrypted with WinZip's AES (method 99), which the engine does not decrypt
  efStrongEncryption = 11,   // encrypted with PKWARE's strong encryption, which the engine does not decrypt
  efUnstorableName = 12,     // its name is none this system's files can have (a ":" on Windows)
};

// How the parts of an archive are stored.
enum TVolumeMode : uint8_t {
  vmSingle = 0,      // one file
  vmDiskSet = 1,     // removable disks, each part under the archive's own name
  vmSplitParts = 2,  // files in one place, named after PartBaseName
};

// Naming scheme of split parts.
enum TBlockMode : uint8_t { bmStandard = 0, bmClassic = 1 };

enum TSplitPartType : uint8_t { spFirst = 0, spMiddle = 1, spLast = 2 };

// ---- Events of the directory reader and of the parts ----
using TIncompleteZip = std::function<void(TZipExtractor* Sender, TIncompleteZipMode& IncompleteMode)>;
// NextDisk is 1-based; an empty FName cancels.
using TGetNextDisk = std::function<void(TZipExtractor* Sender, int32_t NextDisk, std::string& FName)>;
// FName comes in as PartBaseName and goes out as the part's file name.
using TFileNameForSplitPartEvent =
    std::function<void(TZipExtractor* Sender, std::string& FName, int32_t PartNum, TSplitPartType SplitType)>;
// Msg1 is the text, Msg2 the caption, flags the message-box style; Return is
// the button chosen.
using THandleMessageEvent = std::function<void(TZipExtractor* Sender, int32_t MessageID, const std::string& Msg1,
                                               const std::string& Msg2, uint32_t flags, int32_t& Return)>;

// Message numbers the engine passes to ShowEngineMessage.
constexpr int32_t kMsgInsertDisk = 184;

// ---- Extraction settings and events ----

// What to do when an entry's output file already exists.
enum TUZOverwriteMode : uint8_t {
  Prompt = 0,   // ask: OnPromptForOverwrite, else a yes/no message
  Always = 1,   // replace it
  Never = 2,    // keep it
  ifNewer = 3,  // replace it when the entry is newer
  ifOlder = 4,  // replace it when the entry is older
};

// Why an entry was skipped (extraction reports srBadPassword, srNoOverwrite
// and srCreateError; the other values keep the numbering).
enum TSkipReason : uint8_t {
  srBadPassword = 0,
  srNoOverwrite = 1,
  srFileOpenError = 2,
  srCreateError = 3,
  srExcludeList = 4,
  srArchiveBitNotSet = 5,
  srNoFileToFreshen = 6,
  srSkippedInStartZip = 7,
};

// FileIndex is the entry's index in SortedEntries; FName a destination path
// (or Directory + FileName where no destination exists).
using TStartUnzipInfo = std::function<void(TZipExtractor* Sender, int32_t NumFiles, int64_t TotalBytes, bool& StopNow)>;
using TStartUnZipEvent = std::function<void(TZipExtractor* Sender, int32_t FileIndex, std::string& FName, bool& Skip)>;
using TPromptForOverwrite =
    std::function<void(TZipExtractor* Sender, bool& OverWriteIt, int32_t FileIndex, std::string& FName)>;
using TSkippingFile = std::function<void(TZipExtractor* Sender, TSkipReason Reason, const std::string& FName,
                                         int32_t FileIndex, bool& Retry)>;
using TEndUnZipEvent = std::function<void(TZipExtractor* Sender, int32_t FileIndex, const std::string& FName)>;
using TBadCRC = std::function<void(TZipExtractor* Sender, int32_t CalcCRC, int32_t StoredCRC, int32_t FileIndex)>;
using TFilePercentDone = std::function<void(TZipExtractor* Sender, int32_t Percent)>;
using TTotalPercentDone = std::function<void(TZipExtractor* Sender, int32_t Percent)>;
using TUnZipComplete = std::function<void(TZipExtractor* Sender, int32_t FileCount)>;
// NewPassword comes in holding Password; an answer that differs from it
// becomes the new Password and the entry is tried again.
using TBadPassword = std::function<void(TZipExtractor* Sender, int32_t FileIndex, std::string& NewPassword)>;
// Decrypts length bytes at buffer in place (every method but stored).
using TDecryptEvent =
    std::function<void(TZipExtractor* Sender, uint8_t* buffer, int32_t length, const std::string& Password)>;

// Message numbers of the extraction's questions and messages.
constexpr int32_t kMsgReplaceFile = 196;
constexpr int32_t kMsgUnknownMethod = 197;

class TZipExtractor : public platform::TPersistent {
 public:
  TZipExtractor();
  ~TZipExtractor() override;
  TZipExtractor(const TZipExtractor&) = delete;
  TZipExtractor& operator=(const TZipExtractor&) = delete;

  // After the settings have been loaded from the form.
  void Loaded();
  void Assign(const platform::TPersistent& source) override;

  // ==== Archive and directory (zip/directory) ====

  // Published settings.
  const std::string& ZipName() const { return zipName_; }
  // A name equal to the current one (ignoring case) keeps the directory; a
  // name ending in "?" asks the user for the file.
  virtual void SetZipName(const std::string& value);
  TZipSortMode SortMode = ByNone;
  TIncompleteZipMode IncompleteZipMode = izAssumeMulti;
  bool KeepZipOpen = false;
  bool DoProcessMessages = true;
  bool FlushFilesOnClose = false;  // passed to the archive stream, which never writes
  TOEMConvert OEMConvert = oemAlways;
  static constexpr int32_t kThisVersion = 310;
  static constexpr int32_t kThisBuild = 1;
  int32_t ThisVersion() const { return kThisVersion; }
  int32_t ThisBuild() const { return kThisBuild; }
  void SetThisVersion(int32_t) {}  // the version is fixed
  void SetThisBuild(int32_t) {}

  TIncompleteZip OnInCompleteZip;

  // ZipName without the extension of its file-name part: the base of part names.
  const std::string& PartBaseName() const { return partBaseName_; }

  // Opens the archive when it is not open and reads its directory unless the
  // directory read before is still current (same file time stamp).
  void OpenArchive();
  // Closes the archive file unless KeepZipOpen.
  void CloseArchive();
  // Forgets the archive: file, directory, end record; ZipName becomes empty.
  void ResetArchive();
  // Reads the directory, retrying while OnInCompleteZip says so.
  void LoadDirectory();
  // The directory reader proper, on the open archive.
  void ReadDirectory(platform::TStream& stream);
  // A directory from the local headers of the open archive alone; false when
  // no local header is found or this archive was rebuilt before.
  bool RebuildFromLocalHeaders();
  // Builds SortedEntries in the given order.
  void ApplySortMode(TZipSortMode mode);

  int32_t EntryCount() const;
  std::unique_ptr<TZipHeaderInfo> NewEntry() const;
  // Comment of entry index of SortedEntries; EListError "Index %d is out of
  // range" outside the list.
  std::string LoadEntryComment(int32_t index);
  std::string LoadArchiveComment();

  // The directory in archive order (owns the entries), and the view in
  // SortMode order (the same list for ByNone). Nothing until a directory
  // has been read.
  TSortedZip* Entries() const { return entries_.get(); }
  TSortedZip* SortedEntries() const { return sortedView_ ? sortedView_.get() : entries_.get(); }
  TLFNFileStream* ArchiveFile() const { return archiveFile_.get(); }
  TEndCentral& EndRecord() { return *endRecord_; }
  const TEndCentral& EndRecord() const { return *endRecord_; }
  // The working copy of the entry being extracted.
  TZipHeaderInfo& WorkEntry() { return *workEntry_; }

  // Inner state that the engine's parts share.
  platform::TDateTime DirectoryTime = 0;  // archive time stamp when the directory was read
  int32_t CurrentPart = 0;                // 0-based number of the part now open
  int32_t PartCount = 1;
  // Parts are numbered 1 up in signed 32 bits, and the part after the one
  // open may be asked for: an archive may name no more parts than this.
  static constexpr int32_t kMaxPartCount = INT32_MAX - 1;
  bool ReadingDirectory = false;
  bool Rebuilt = false;  // the directory came from the local headers
  TDirectoryFailure DirectoryFailure = dfNone;  // set by each directory read
  int32_t StreamBufferSize = kStreamBufferSize;

  // ==== Parts of multi-part archives, and messages (zip/parts) ====

  TVolumeMode VolumeMode = vmSingle;
  bool CheckVolumeLabels = true;
  TBlockMode BlockMode = bmStandard;

  TGetNextDisk OnGetNextDisk;
  TFileNameForSplitPartEvent OnFileNameForSplitPart;
  THandleMessageEvent OnHandleMessage;

  // Closes the open part and opens part n (1-based); returns its stream.
  TLFNFileStream* SwitchToPart(int32_t n);
  // The part after the current one, for the central-header reader and the
  // decoders; EBadZipFile when no further part can be named.
  void NextPart(TZipHeaderInfo& entry, platform::TStream*& stream);
  void RequestDisk(int32_t n, std::string& name);
  void DefaultDiskPrompt(int32_t n, std::string& name);
  bool VolumeLabelMatches(int32_t n) const;
  void PartFileName(std::string& name, int32_t n, TSplitPartType type);
  void DefaultPartFileName(std::string& name, int32_t n, TSplitPartType type) const;

  // The component's one message routine: OnHandleMessage when assigned,
  // else a modal message box. Returns the button chosen.
  int32_t ShowEngineMessage(int32_t messageId, const std::string& msg1, const std::string& msg2, uint32_t flags);
  int32_t DefaultMessageBox(int32_t messageId, const std::string& msg1, const std::string& msg2, uint32_t flags);

  // ==== Extraction (zip/extract) ====

  // Extracts the selected entries of the archive ZipName into DestDir and
  // returns the number extracted: files whose CRC-32 matched plus directory
  // entries processed. Per-entry problems go through the events; conditions
  // that end the run are exceptions.
  int32_t UnZip();

  // Published settings.
  const std::string& DestDir() const { return destDir_; }
  // "?" asks the user for the directory (EUserCanceled when cancelled); one
  // trailing "\" is removed.
  void SetDestDir(const std::string& value);
  const std::string& RootDir() const { return rootDir_; }
  // Shorthand for a one-item RelativePathList ("\" appended when missing).
  void SetRootDir(const std::string& value);
  // Prefixes removed from an entry's Directory; the first that matches.
  platform::TStringList RelativePathList;
  bool RecreateDirs = false;
  TUZOverwriteMode OverwriteMode = Prompt;
  // Wildcard patterns selecting entries when DoAll is false ("\" as the
  // separator); emptied at the end of every UnZip.
  platform::TStringList FilesList;
  bool DoAll = false;
  // Whether DoAll or FilesList selects entry (SelectEntry aside).
  bool SelectedBySettings(const TZipHeaderInfo& entry) const;
  // When set, decides alone which entries (index in SortedEntries) the next
  // UnZip extracts, in place of DoAll and FilesList; directory entries still
  // need RecreateDirs. Lets several components on the same archive each
  // take their share of it. Kept between runs.
  std::function<bool(int32_t index, const TZipHeaderInfo& entry)> SelectEntry;
  bool RetainAttributes = true;
  bool ReplaceReadOnly = false;
  // Makes the decoder of deflated entries; nullptr, the default, inflates
  // with zlib (what the updater does). zip-extract gives ISA-L's
  // (zip/decode/isal_inflater.h) where the build has it.
  TInflaterMaker Inflater = nullptr;
  // FlushFilesOnClose (above) is given to every extracted file as well.

  // Why the entry that just failed did (see TEntryFailure): set before its
  // event fires, cleared when the next entry begins. The text is the
  // system's (a full disk, a refused permission) or the decoder's, where
  // there is one.
  TEntryFailure EntryFailure = efNone;
  std::string EntryFailureText;

  TStartUnzipInfo OnStartUnZipInfo;
  TStartUnZipEvent OnStartUnZip;
  TPromptForOverwrite OnPromptForOverwrite;
  TSkippingFile OnSkippingFile;
  TEndUnZipEvent OnEndUnZip;
  TBadCRC OnBadCRC;
  TFilePercentDone OnFilePercentDone;
  TTotalPercentDone OnTotalPercentDone;
  TUnZipComplete OnUnZipComplete;

  // The password of encrypted entries, its bytes used as they are; empty
  // (no password) when the component is created. OnBadPassword answers
  // replace it. Assign does not copy it.
  std::string Password;
  TBadPassword OnBadPassword;
  TDecryptEvent OnDecrypt;

 private:
  // Extraction settings and handlers copied by Assign (zip/extract).
  void AssignExtraction(const TZipExtractor& other);

  // Directory reader steps (zip/directory/read_directory.cpp).
  // The stream that holds the end record: the archive, else the directory
  // file, which is then kept in directoryFile; nullptr when neither has one
  // (no failure yet: what follows depends on IncompleteZipMode).
  platform::TStream* FindEndOfDirectory(platform::TStream& archive,
                                        std::unique_ptr<platform::TFileStream>& directoryFile);
  // No end record: fails the read with dfIncomplete (a part of a
  // multi-part archive) or dfNotAZip, or rebuilds the directory from the
  // local headers (dfNoLocalHeaders when there are none) and returns the
  // stream to go on with.
  platform::TStream* TreatMissingEndRecord();
  // How the central headers are read (zip/directory/central_entries.cpp).
  struct CentralReading {
    int64_t shift = 0;            // added to every local offset: data in front of the archive
    std::optional<int64_t> end;   // where the directory ends: headers past the count are read up to there
    bool countKnown = true;       // false: only end limits the read
    bool mayRebuild = true;       // false: an unreadable header, or a place claimed twice, fails the read
    uint64_t declared = 0;        // entries the end record declares; 0 when it declares none or is not known
  };
  // Decides the kind of multi-part archive and puts the stream at the first
  // central header; an end record on a part beyond the last possible one
  // fails the read with dfPartOutOfRange.
  CentralReading PositionAtDirectory(platform::TStream*& stream, bool usingDirectoryFile);
  // The archive's comment, where it may not be reachable later; no failure.
  void LoadCommentsOfTheRead(platform::TStream* directoryFile);
  // Reads the central headers into Entries, one step per header below;
  // each names the failure it can end the read with.
  void ReadEntries(platform::TStream*& stream, const CentralReading& how);
  bool MoreCentralHeaders(uint64_t read, platform::TStream& stream, const CentralReading& how) const;
  struct CentralWalk;  // how far ReadEntries got (zip/directory/central_entries.cpp)
  // Reads one header, over an extra field that a writer declared but did
  // not write; false when there is none to read (no failure).
  bool ReadCentralHeader(CentralWalk& walk, TZipHeaderInfo& entry);
  // Into a directory rebuilt from the local headers; no failure.
  void MergeIntoScanned(CentralWalk& walk, TZipHeaderInfo& entry);
  // Adds the entry; a local header claimed twice fails with
  // dfOverlappedEntries where the directory may not be rebuilt. False when
  // the walk ends.
  bool AddCentralEntry(CentralWalk& walk, std::unique_ptr<TZipHeaderInfo> entry);
  // An unreadable header: the directory's end, or dfBadCentralHeader (a
  // multi-part archive), dfEntriesMissing (no rebuild allowed), or a
  // rebuild. False when the walk ends.
  bool AfterUnreadableHeader(CentralWalk& walk);
  // RebuildOrRecover, then the walk again from the start of a rebuilt
  // directory; false when the recovery has read the directory itself.
  bool RestartAfterRebuild(CentralWalk& walk);
  // The directory cannot be read as it stands: rebuilds it from the local
  // headers, or failing that reads it from where it really lies, or fails.
  void RebuildOrRecover(const CentralReading& how);
  // Reads the directory from where its size says it ends, its offsets
  // shifted by the data in front of the archive; fails the read when that
  // does not give every entry the end record declares.
  void RecoverShiftedDirectory(uint64_t declared);
  // Keeps the reason and throws the exception, with the text, that the user
  // gets for it.
  [[noreturn]] void FailDirectoryRead(TDirectoryFailure reason);
  [[noreturn]] void FailMissingEntries(uint64_t declared, uint64_t found);
  // Closes the file and drops the directory, the end record and the rebuild mark.
  void ForgetArchive();

  std::string zipName_;
  std::string partBaseName_;
  std::unique_ptr<TSortedZip> entries_;
  std::unique_ptr<TSortedZip> sortedView_;  // only while SortMode is not ByNone
  std::unique_ptr<TLFNFileStream> archiveFile_;
  std::unique_ptr<TEndCentral> endRecord_;
  std::unique_ptr<TZipHeaderInfo> workEntry_;
  std::string destDir_;
  std::string rootDir_;
};

}  // namespace zip
