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

namespace zip {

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

  void Clear();
  // Locates the end record near the end of the stream and loads it with
  // the Zip64 locator and end record when present; false when not found.
  bool FindEndRecord(platform::TStream& stream);

  uint32_t ThisDisk() const;
  uint32_t CentralStartDisk() const;
  uint64_t TotalEntries() const;
  uint64_t CentralOffset() const;
  bool HasComment() const { return CommentLength != 0; }

  void SetThisDisk(uint32_t value);
  void SetTotalEntries(uint64_t value);
  void SetCentralOffset(uint64_t value);

  const std::optional<std::string>& Comment() const { return comment_; }
  void SetComment(const std::string& text);

  // Raw records (56 and 20 bytes), created on first need.
  std::array<uint8_t, 56>* Zip64End() const { return zip64End_.get(); }
  std::array<uint8_t, 20>* Zip64Locator() const { return zip64Locator_.get(); }
  std::array<uint8_t, 56>& EnsureZip64End();
  std::array<uint8_t, 20>& EnsureZip64Locator();

 private:
  std::optional<std::string> comment_;
  std::unique_ptr<std::array<uint8_t, 56>> zip64End_;
  std::unique_ptr<std::array<uint8_t, 20>> zip64Locator_;
};

}  // namespace zip
