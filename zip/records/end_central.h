// The archive's end of central directory record, with the Zip64 end record
// and locator when the archive has them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/persistent.h"
#include "platform/stream.h"
#include "zip/records/record_layouts.h"

namespace zip {

using Zip64EndBytes = std::array<uint8_t, layout::zip64_end::kSize>;
using Zip64LocatorBytes = std::array<uint8_t, layout::zip64_locator::kSize>;

class TEndCentral : public platform::TPersistent {
 public:
  TEndCentral();
  ~TEndCentral() override;

  // Fields as stored; 0xFFFF / 0xFFFFFFFF mean "see the Zip64 end record".
  uint32_t Signature;
  uint16_t StoredThisDisk;
  uint16_t StoredCentralStartDisk;
  uint16_t EntriesThisDisk;
  uint16_t StoredTotalEntries;
  uint32_t CentralSize;
  uint32_t StoredCentralOffset;
  uint16_t CommentLength;
  uint64_t CommentPos;  // where the comment starts in the file the record was found in
  // Where the Zip64 end record was found, when one was taken: the central
  // directory ends there instead of at the end record.
  uint64_t Zip64EndPos;

  // Also drops the Zip64 records, so that the next archive never reads the
  // Zip64 values of the one before.
  void Clear();
  // Locates the end record near the end of the stream and loads it with
  // the Zip64 locator and end record when present; false when not found.
  bool FindEndRecord(platform::TStream& stream);

  uint32_t ThisDisk() const;
  uint32_t CentralStartDisk() const;
  uint64_t TotalEntries() const;
  uint64_t CentralOffset() const;
  uint64_t DirectorySize() const;  // CentralSize, or the Zip64 size behind its marker
  bool HasComment() const { return CommentLength != 0; }
  // Where the central directory ends when nothing lies between it and the
  // records after it: the Zip64 end record, else the end record.
  uint64_t DirectoryEnd() const;
  // Whether the offset or the count is the Zip64 marker with no Zip64 end
  // record to stand behind it: the value read is not the archive's.
  bool OffsetUnknown() const;
  bool CountUnknown() const;

  void SetThisDisk(uint32_t value);
  void SetTotalEntries(uint64_t value);
  void SetCentralOffset(uint64_t value);

  const std::optional<std::string>& Comment() const { return comment_; }
  void SetComment(const std::string& text);

  // Raw records, created on first need with the values the engine gives a
  // record it makes itself (a Zip64 end record of size 44, versions 45; a
  // locator for one disk).
  Zip64EndBytes* Zip64End() const { return zip64End_.get(); }
  Zip64LocatorBytes* Zip64Locator() const { return zip64Locator_.get(); }
  Zip64EndBytes& EnsureZip64End();
  Zip64LocatorBytes& EnsureZip64Locator();

 private:
  // Takes the Zip64 locator that ends at locatorAt, and the Zip64 end record
  // it leads to, when the two are consistent; else leaves both out.
  void TakeZip64Records(platform::TStream& stream, const Zip64LocatorBytes& locator, uint64_t locatorAt);

  std::optional<std::string> comment_;
  std::unique_ptr<Zip64EndBytes> zip64End_;
  std::unique_ptr<Zip64LocatorBytes> zip64Locator_;
};

}  // namespace zip
