// The on-disk ZIP records the engine reads, as named constants: signatures,
// fixed lengths and the offset of every field, plus a little-endian reader
// and writer for byte arrays. Everything that knows where a field sits in a
// record goes through this file; no reader uses a bare offset.
//
// All numbers in a ZIP archive are little-endian and unsigned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace zip::layout {

// Record signatures ("PK" followed by two record-kind bytes).
inline constexpr uint32_t kLocalHeaderSignature = 0x04034B50;    // 50 4B 03 04
inline constexpr uint32_t kCentralHeaderSignature = 0x02014B50;  // 50 4B 01 02
inline constexpr uint32_t kEndRecordSignature = 0x06054B50;      // 50 4B 05 06
inline constexpr uint32_t kZip64EndSignature = 0x06064B50;       // 50 4B 06 06
inline constexpr uint32_t kZip64LocatorSignature = 0x07064B50;   // 50 4B 06 07

// Markers in 32-bit and 16-bit fields meaning "the value is in a Zip64 record".
inline constexpr uint32_t kZip64Marker32 = 0xFFFFFFFF;
inline constexpr uint16_t kZip64Marker16 = 0xFFFF;

// Local file header: 30 fixed bytes, then the name and the extra field; the
// entry's data (or its 12-byte encryption header) follows.
namespace local {
inline constexpr size_t kSignature = 0;
inline constexpr size_t kVersionNeeded = 4;
inline constexpr size_t kFlags = 6;
inline constexpr size_t kMethod = 8;
inline constexpr size_t kDateTime = 10;  // DOS time in the low 16 bits, date in the high 16
inline constexpr size_t kCrc32 = 14;
inline constexpr size_t kCompressedSize = 18;
inline constexpr size_t kUncompressedSize = 22;
inline constexpr size_t kNameLength = 26;
inline constexpr size_t kExtraLength = 28;
inline constexpr size_t kSize = 30;
}  // namespace local

// Central directory file header: 46 fixed bytes, then name, extra field and
// file comment.
namespace central {
inline constexpr size_t kSignature = 0;
inline constexpr size_t kVersionMadeBy = 4;  // low byte: version, high byte: host system
inline constexpr size_t kVersionNeeded = 6;
inline constexpr size_t kFlags = 8;
inline constexpr size_t kMethod = 10;
inline constexpr size_t kDateTime = 12;
inline constexpr size_t kCrc32 = 16;
inline constexpr size_t kCompressedSize = 20;
inline constexpr size_t kUncompressedSize = 24;
inline constexpr size_t kNameLength = 28;
inline constexpr size_t kExtraLength = 30;
inline constexpr size_t kCommentLength = 32;
inline constexpr size_t kDiskStart = 34;
inline constexpr size_t kInternalAttributes = 36;
inline constexpr size_t kExternalAttributes = 38;
inline constexpr size_t kLocalOffset = 42;
inline constexpr size_t kSize = 46;
}  // namespace central

// End of central directory record: 22 fixed bytes, then the archive comment.
namespace end_record {
inline constexpr size_t kSignature = 0;
inline constexpr size_t kThisDisk = 4;
inline constexpr size_t kCentralStartDisk = 6;
inline constexpr size_t kEntriesThisDisk = 8;
inline constexpr size_t kTotalEntries = 10;
inline constexpr size_t kCentralSize = 12;
inline constexpr size_t kCentralOffset = 16;
inline constexpr size_t kCommentLength = 20;
inline constexpr size_t kSize = 22;
inline constexpr size_t kMaxCommentLength = 0xFFFF;
}  // namespace end_record

// Zip64 end of central directory locator; it counts only when it ends
// exactly where the end record begins.
namespace zip64_locator {
inline constexpr size_t kSignature = 0;
inline constexpr size_t kEndRecordDisk = 4;
inline constexpr size_t kEndRecordOffset = 8;
inline constexpr size_t kTotalDisks = 16;
inline constexpr size_t kSize = 20;
}  // namespace zip64_locator

// Zip64 end of central directory record (the fixed 56 bytes).
namespace zip64_end {
inline constexpr size_t kSignature = 0;
inline constexpr size_t kRecordSize = 4;  // size of the rest of the record
inline constexpr size_t kVersionMadeBy = 12;
inline constexpr size_t kVersionNeeded = 14;
inline constexpr size_t kThisDisk = 16;
inline constexpr size_t kCentralStartDisk = 20;
inline constexpr size_t kEntriesThisDisk = 24;
inline constexpr size_t kTotalEntries = 32;
inline constexpr size_t kCentralSize = 40;
inline constexpr size_t kCentralOffset = 48;
inline constexpr size_t kSize = 56;
}  // namespace zip64_end

// Extra fields: blocks of a 16-bit header ID, a 16-bit data size and data.
namespace extra {
inline constexpr size_t kBlockHeaderSize = 4;
inline constexpr uint16_t kZip64HeaderId = 0x0001;
// Widths of the Zip64 values, which appear in this order and only for the
// fields that carry the all-ones marker in the header.
inline constexpr size_t kZip64SizeWidth = 8;    // uncompressed size, compressed size
inline constexpr size_t kZip64OffsetWidth = 8;  // local header offset
inline constexpr size_t kZip64DiskWidth = 4;    // disk start number
// Info-ZIP's Unicode Path and Unicode Comment fields: a version byte (1),
// the CRC-32 of the name or comment as the header stores it, then its UTF-8
// form, which stands only while that CRC matches.
inline constexpr uint16_t kUnicodePathId = 0x7075;     // "up"
inline constexpr uint16_t kUnicodeCommentId = 0x6375;  // "uc"
inline constexpr uint8_t kUnicodeFieldVersion = 1;
inline constexpr size_t kUnicodeFieldCrc = 1;
inline constexpr size_t kUnicodeFieldText = 5;
}  // namespace extra

// An entry's Zip64 values kept as a complete Zip64 extra block with every
// value in place, so that a block taken from a local header (which always
// carries both sizes) is kept byte for byte.
namespace zip64_block {
inline constexpr size_t kHeaderId = 0;
inline constexpr size_t kDataSize = 2;
inline constexpr size_t kUncompressedSize = 4;
inline constexpr size_t kCompressedSize = 12;
inline constexpr size_t kLocalOffset = 20;
inline constexpr size_t kDiskStart = 28;
inline constexpr size_t kSize = 32;
}  // namespace zip64_block

// Data descriptor after an entry's data: signature, CRC-32, compressed and
// uncompressed size, 4 bytes each.
namespace data_descriptor {
inline constexpr size_t kSize = 16;
}

// General purpose flag bits.
namespace flags {
inline constexpr uint16_t kEncrypted = 0x0001;
inline constexpr uint16_t kExplodeOption1 = 0x0002;  // Explode: 8K window
inline constexpr uint16_t kExplodeOption2 = 0x0004;  // Explode: three Shannon-Fano trees
inline constexpr uint16_t kDataDescriptor = 0x0008;
inline constexpr uint16_t kStrongEncryption = 0x0040;  // PKWARE's, with kEncrypted
inline constexpr uint16_t kUtf8Names = 0x0800;  // name (and comment) in UTF-8
}  // namespace flags

// The Unix mode an entry made on Unix keeps in the high 16 bits of its
// external attributes, laid out as stat's st_mode: the file type, then the
// permission bits.
namespace unix_mode {
inline constexpr uint32_t kTypeMask = 0170000;      // S_IFMT
inline constexpr uint32_t kSymbolicLink = 0120000;  // S_IFLNK
inline constexpr uint32_t kRegularFile = 0100000;   // S_IFREG
inline constexpr uint32_t kDirectory = 0040000;     // S_IFDIR
inline constexpr uint32_t kPermissionBits = 0777;
inline constexpr uint32_t kWriteBits = 0222;
inline constexpr int kShift = 16;  // the mode's place in the external attributes

// The mode in an entry's external attributes (0 when it carries none).
inline constexpr uint32_t Of(uint32_t externalAttributes) { return externalAttributes >> kShift; }
inline constexpr bool IsSymbolicLink(uint32_t mode) { return (mode & kTypeMask) == kSymbolicLink; }
}  // namespace unix_mode

// Compression methods, by the number in an entry's method field. Tokenize
// was never used by any archiver; methods above Deflate are not decoded.
enum TCompressionMethod : uint16_t {
  cmStored = 0,
  cmShrunk = 1,
  cmReducedFactor1 = 2,
  cmReducedFactor2 = 3,
  cmReducedFactor3 = 4,
  cmReducedFactor4 = 5,
  cmImploded = 6,
  cmTokenized = 7,
  cmDeflated = 8,
  cmAesEncrypted = 99,  // WinZip's AES: the real method is in the 0x9901 extra field
};

// The high byte of "version made by" names the host system.
inline constexpr uint8_t kHostMsDos = 0;
inline constexpr uint8_t kHostUnix = 3;
inline constexpr uint8_t kHostMacOsX = 19;  // Darwin
inline constexpr uint8_t HostSystem(uint16_t versionMadeBy) { return static_cast<uint8_t>(versionMadeBy >> 8); }

// Reads little-endian numbers from a byte array, at named offsets or in
// sequence from a cursor. Reading outside the array is a programming error
// (the callers check lengths first) and raises std::out_of_range.
class LeReader {
 public:
  explicit LeReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Size() const { return bytes_.size(); }
  bool Fits(size_t offset, size_t width) const { return offset <= bytes_.size() && width <= bytes_.size() - offset; }

  uint16_t U16At(size_t offset) const { return static_cast<uint16_t>(At(offset, 2)); }
  uint32_t U32At(size_t offset) const { return static_cast<uint32_t>(At(offset, 4)); }
  uint64_t U64At(size_t offset) const { return At(offset, 8); }

  // The cursor.
  size_t Position() const { return position_; }
  bool CanRead(size_t width) const { return Fits(position_, width); }
  void Skip(size_t count) { position_ += count; }
  uint16_t U16() { return static_cast<uint16_t>(Next(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Next(4)); }
  uint64_t U64() { return Next(8); }

 private:
  uint64_t At(size_t offset, size_t width) const {
    if (!Fits(offset, width)) throw std::out_of_range("record field outside its record");
    uint64_t value = 0;
    for (size_t i = width; i > 0; --i) value = (value << 8) | bytes_[offset + i - 1];
    return value;
  }
  uint64_t Next(size_t width) {
    uint64_t value = At(position_, width);
    position_ += width;
    return value;
  }

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

// Writes little-endian numbers into a byte array at named offsets.
class LeWriter {
 public:
  explicit LeWriter(std::span<uint8_t> bytes) : bytes_(bytes) {}

  void U16At(size_t offset, uint16_t value) { Put(offset, value, 2); }
  void U32At(size_t offset, uint32_t value) { Put(offset, value, 4); }
  void U64At(size_t offset, uint64_t value) { Put(offset, value, 8); }

 private:
  void Put(size_t offset, uint64_t value, size_t width) {
    if (offset > bytes_.size() || width > bytes_.size() - offset)
      throw std::out_of_range("record field outside its record");
    for (size_t i = 0; i < width; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }

  std::span<uint8_t> bytes_;
};

}  // namespace zip::layout
