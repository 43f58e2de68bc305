// One extraction run of UnZip on the open archive: the selection pass, the
// entry step for every selected entry, the run's totals and clean-up, and
// what the decoders need of the component while they work.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zip/decode/decompress_state.h"
#include "zip/extract/destination.h"
#include "zip/extract/entry_spans.h"
#include "zip/extract/zip_crypto.h"
#include "zip/streams/lfn_file_stream.h"
#include "zip/zip_extractor.h"

namespace zip {

class TExtractRun final : public TDecompressHost {
 public:
  explicit TExtractRun(TZipExtractor& zip);
  TExtractRun(const TExtractRun&) = delete;
  TExtractRun& operator=(const TExtractRun&) = delete;

  // Extracts the selected entries and returns how many were extracted. The
  // clean-up (buffers, FilesList, sort order, OnUnZipComplete, KeepZipOpen)
  // runs also when an exception ends the run; the exception goes on.
  int32_t Execute();

  // What the decoders need of the component.
  TZipHeaderInfo& WorkEntry() override { return zip_.WorkEntry(); }
  platform::TStream& ArchiveStream() override { return *zip_.ArchiveFile(); }
  bool ArchiveSpansParts() const override { return zip_.EndRecord().ThisDisk() != 0; }
  platform::TStream* NextPart() override;
  bool DoProcessMessages() const override { return zip_.DoProcessMessages; }
  void DecryptCompressedBlock(uint8_t* block, int32_t length) override;
  // Not with a handler of the component's user, which expects to be called
  // on its own thread, nor across parts, where reading ahead could ask for
  // the next part early.
  bool MayDecryptAhead() const override { return !zip_.OnDecrypt && !ArchiveSpansParts(); }
  void DecryptStoredBlock(uint8_t* block, int32_t length) override;
  void BlockWritten(uint64_t entryBytesWritten, uint32_t blockSize) override;
  int32_t ShowEngineMessage(int32_t messageId, const std::string& text, const std::string& caption,
                            uint32_t flags) override {
    return zip_.ShowEngineMessage(messageId, text, caption, flags);
  }

 private:
  void ExtractSelected();
  void SelectEntries();
  void FinishRun();

  // Where an entry's data are written: the destination itself for a new
  // file; for a file that exists, a new file beside it that takes its place
  // only once the entry has passed, so a failed entry leaves it as it was.
  struct TOutputTarget {
    std::string written;
    bool temporary = false;
    int keptPermissions = -1;  // the 0777 bits of the file replaced
  };

  // The entry step for entry index of SortedEntries.
  void EntryStep(int32_t index);
  // Reports the working entry as failed when the engine cannot decode it
  // (strong encryption, AES, a method without a decoder); true then.
  bool TurnedAwayAsUnsupported(int32_t index);
  void ExtractDirectoryEntry(const TDestinationRules& rules);
  // Creates, decodes and finishes the output of a file entry whose data
  // start at dataStart, then gives the verdict.
  void ExtractFile(int32_t index, const std::string& fname, int64_t dataStart);
  // The destination rules of the current settings, made again only when a
  // handler changed them.
  const TDestinationRules& Rules();
  // Reads the local header and leaves the archive at the entry's data (or
  // its encryption header); returns the bytes from LocalOffset to there.
  int64_t SkipLocalHeader();
  // The overwrite decision for an existing fname; may change fname.
  bool MayReplace(int32_t index, std::string& fname);
  // Creates the output file for fname, with one retry after clearing a
  // read-only attribute; nullptr when it cannot be created.
  std::unique_ptr<TLFNFileStream> CreateOutput(const std::string& fname, TOutputTarget& target);
  std::unique_ptr<TLFNFileStream> CreateReplacement(const std::string& fname, TOutputTarget& target);
  // Runs the entry's method routine; false when it could not decode the
  // entry: an unknown method, output beyond the entry's declared size, or
  // a stream that wants more than the entry's data.
  bool Decode();
  // Writes out the buffered tail (ECantWriteUCF when it does not fit) and
  // gives the file the entry's date, time and attributes.
  void FinishOutput(TLFNFileStream& out, const TOutputTarget& target);
  // Counts a sound entry and puts it in place, or reports a failed one and
  // removes what was written for it.
  void Verdict(int32_t index, const std::string& fname, const TOutputTarget& target, bool decoded);
  // Makes the missing levels of directory and remembers them as this run's.
  void MakeDirectories(const std::string& directory);
  bool MadeByThisRun(const TDestinationRules& rules, const std::string& directory) const;

  // The check of an encrypted entry's 12-byte header, from the archive's
  // position; on success the keys are ready for the data.
  bool PasswordPasses(int32_t index);
  // OnBadPassword: true when it answered a new password, which then
  // replaces Password.
  bool NewPasswordGiven(int32_t index);

  // Finds the entries whose name, put under the destination for naming a
  // root, names the same file as another entry.
  void FindRewritesOntoOthers(const TDestinationRules& rules);

  // Keeps why the current entry failed, for the events that report it.
  void Fail(TEntryFailure failure, std::string text = std::string());
  // Reports a skipped entry and takes it out of the totals.
  void Skip(TSkipReason reason, const std::string& fname, int32_t index);
  void TakeOutOfTotals(const TZipHeaderInfo& entry);

  TZipExtractor& zip_;
  std::unique_ptr<TDecompressState> state_;
  TZipCrypto crypto_;
  std::optional<TDestinationRules> rules_;
  std::optional<TEntrySpans> spans_;
  // Directories this run created (full paths without a trailing "\"): only
  // these are given a directory entry's attributes.
  std::set<std::string> madeDirs_;
  // Entries (index in SortedEntries) skipped for a rewritten name that would
  // overwrite another entry's file.
  std::set<int32_t> rewrittenOntoOthers_;
  bool keepZipOpen_ = false;
  bool sortModeChanged_ = false;
  TZipSortMode sortMode_ = ByNone;
  int64_t totalBytes_ = 0;
  int64_t bytesWritten_ = 0;
  int32_t toDo_ = 0;
  int32_t extracted_ = 0;
  bool repeat_ = false;  // set by the password handling to run the entry step again
  bool retry_ = false;   // OnSkippingFile's Retry: one variable per run, never read
  int createError_ = 0;  // errno of the last output file that could not be created
};

}  // namespace zip
