// One archive entry: the fields of its central (or local) header, its name
// split into directory and file name, and its Zip64 values.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/persistent.h"
#include "platform/stream.h"
#include "zip/records/record_layouts.h"
#include "zip/records/zip64_record.h"

namespace zip {

enum TOEMConvert : uint8_t { oemAlways = 0, oemNever = 1, oemFlexible = 2 };

class TZipHeaderInfo : public platform::TPersistent {
 public:
  // Called when a central header runs past the end of the current part:
  // closes that part, opens the next and points stream at it.
  using NextPartCallback = std::function<void(TZipHeaderInfo& entry, platform::TStream*& stream)>;

  TZipHeaderInfo();
  ~TZipHeaderInfo() override;
  TZipHeaderInfo(const TZipHeaderInfo&) = delete;
  TZipHeaderInfo& operator=(const TZipHeaderInfo&) = delete;

  // Fields as stored in the header. The 32-bit sizes and offset and the
  // 16-bit disk number hold the all-ones marker when the real value is in
  // Zip64Record; read them through the getters below.
  uint16_t VersionMadeBy;
  uint16_t VersionNeeded;
  uint16_t Flags;
  uint16_t CompressionMethod;
  uint32_t FileDateTime;  // DOS date-time, already brought into range
  // The DOS date-time exactly as the header holds it: the password check of
  // an entry with a data descriptor compares a byte of it.
  uint32_t StoredFileDateTime;
  uint32_t Crc32;
  uint32_t StoredCompressedSize;
  uint32_t StoredUncompressedSize;
  uint16_t FileNameLength;
  uint16_t CentralExtraLength;
  uint16_t LocalExtraLength;
  uint16_t CommentLength;
  uint16_t StoredDiskStart;
  uint16_t InternalAttributes;
  uint32_t ExternalAttributes;
  uint32_t StoredLocalOffset;
  uint64_t CentralOffset;  // where this entry's central header begins in the file read
  bool Selected;
  bool Marked;
  TOEMConvert OEMConvert;

  void Clear();

  // Header readers: true on success, the stream then just after the name;
  // on bad data false with the stream put back where it was. Stream read
  // errors of the platform propagate. A name in UTF-8 (by Info-ZIP's
  // Unicode Path field, by the UTF-8 flag, or by the rule for Unix hosts
  // below) is converted to the internal form; others follow OEMConvert.
  bool ReadCentral(platform::TStream*& stream, const NextPartCallback& nextPart);
  bool ReadLocal(platform::TStream& stream);
  void FillFromCentral(const uint8_t* header, const std::string& name);
  void FillFromLocal(const uint8_t* header, const std::string& name);
  // Reads CentralExtraLength bytes and takes the Zip64 values and the
  // Unicode Comment field out of them; returns the bytes read.
  std::vector<uint8_t> ReadExtraField(platform::TStream& stream);
  void ConvertName(std::string& name) const;
  // The internal form of this entry's comment as the central header stores
  // it: UTF-8 (by the Unicode Comment field, the UTF-8 flag or the rule for
  // Unix hosts) converted, anything else as it is.
  std::string DecodeComment(const std::string& stored) const;

  const std::string& FileName() const { return fileName_; }
  const std::string& Directory() const { return directory_; }
  void SetFileName(const std::string& text);
  void SetDirectory(const std::string& text);
  // Splits a whole stored name (backslash form) into Directory and FileName.
  void SetName(const std::string& name);

  // Derived values: the Zip64 value where the stored one is the marker (the
  // stored value when there is no Zip64 record). The setters move a value
  // that does not fit, or equals the marker, into the Zip64 record.
  int64_t CompressedSize() const;
  int64_t UncompressedSize() const;
  int64_t LocalOffset() const;
  uint32_t DiskStart() const;
  void SetCompressedSize(int64_t value);
  void SetLocalOffset(int64_t value);
  bool Encrypted() const { return (Flags & layout::flags::kEncrypted) != 0; }
  bool HasDataDescriptor() const { return (Flags & layout::flags::kDataDescriptor) != 0; }
  bool HasComment() const { return CommentLength != 0; }
  bool IsDirectory() const { return fileName_.empty(); }

  TZip64Record* Zip64Record() const { return zip64Record_.get(); }
  TZip64Record& EnsureZip64Record();

  // The comment once loaded; nothing while not loaded.
  const std::optional<std::string>& Comment() const { return comment_; }
  void SetComment(const std::optional<std::string>& text);

  void Assign(const platform::TPersistent& source) override;

 private:
  // Brings a name read from a header into the internal form; madeBy is
  // that of the central header, nothing for a local one.
  std::string PreparedName(std::string name, uint16_t flags, std::optional<uint16_t> madeBy) const;
  // Takes the marked Zip64 values of an ID 1 block; false when one of them
  // would reach past the extra field.
  bool TakeZip64Values(layout::LeReader& reader);

  std::string fileName_;
  std::string directory_;
  std::unique_ptr<TZip64Record> zip64Record_;
  std::optional<std::string> comment_;
  // The data of the central extra field's Unicode Comment field (empty when
  // there is none), for the comment loaded later.
  std::vector<uint8_t> unicodeComment_;
};

}  // namespace zip
