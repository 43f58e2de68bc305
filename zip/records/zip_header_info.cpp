#include "zip/records/zip_header_info.h"

#include <algorithm>
#include <vector>

#include "platform/date_time.h"
#include "platform/encoding.h"
#include "zip/containers/utilities.h"
#include "zip/decode/crc32.h"

namespace zip {

using layout::LeReader;
namespace central = layout::central;
namespace local = layout::local;

namespace {

// Version-made-by bits whose presence spares a name the flexible OEM rule.
constexpr uint16_t kFlexibleKeepBits = 0x0B00;

// The data of the first extra block with the given id; nothing when there
// is none or it reaches past the extra field.
std::optional<std::vector<uint8_t>> ExtraBlock(const std::vector<uint8_t>& extra, uint16_t id) {
  LeReader walk(extra);
  while (walk.CanRead(layout::extra::kBlockHeaderSize)) {
    const uint16_t blockId = walk.U16();
    const uint16_t dataSize = walk.U16();
    if (!walk.CanRead(dataSize)) return std::nullopt;
    if (blockId == id) {
      auto begin = extra.begin() + static_cast<std::ptrdiff_t>(walk.Position());
      return std::vector<uint8_t>(begin, begin + dataSize);
    }
    walk.Skip(dataSize);
  }
  return std::nullopt;
}

// The UTF-8 text of a Unicode Path or Unicode Comment field's data, when the
// field is of a version known here, stands for stored (the CRC-32 it keeps
// of the stored text matches: a tool that renamed the entry and left the
// field alone is not believed) and holds well-formed UTF-8.
std::optional<std::string> UnicodeText(const std::vector<uint8_t>& data, const std::string& stored) {
  namespace extra = layout::extra;
  if (data.size() < extra::kUnicodeFieldText || data[0] != extra::kUnicodeFieldVersion) return std::nullopt;
  const uint32_t crc = LeReader(data).U32At(extra::kUnicodeFieldCrc);
  const auto* bytes = reinterpret_cast<const uint8_t*>(stored.data());
  if (~UpdateCrcRegister(0xFFFFFFFF, bytes, stored.size()) != crc) return std::nullopt;
  std::string text(data.begin() + extra::kUnicodeFieldText, data.end());
  if (!platform::IsUtf8(text)) return std::nullopt;
  return text;
}

// Whether a name or comment without a Unicode field is UTF-8: flagged as
// such, or, unflagged, made on Unix or macOS (madeBy of a central header)
// and UTF-8 throughout with a character beyond ASCII. Info-ZIP's zip on
// Debian and macOS's archivers store UTF-8 without the flag; archives made
// on Windows, the product's own, keep the GBK reading.
bool StoredAsUtf8(const std::string& text, uint16_t flags, std::optional<uint16_t> madeBy) {
  if ((flags & layout::flags::kUtf8Names) != 0) return true;
  if (!madeBy) return false;
  const uint8_t host = layout::HostSystem(*madeBy);
  if (host != layout::kHostUnix && host != layout::kHostMacOsX) return false;
  const bool beyondAscii = std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
  return beyondAscii && platform::IsUtf8(text);
}

}  // namespace

TZipHeaderInfo::TZipHeaderInfo() { Clear(); }

TZipHeaderInfo::~TZipHeaderInfo() = default;

void TZipHeaderInfo::Clear() {
  VersionMadeBy = 45;
  VersionNeeded = 20;
  Flags = 0;
  CompressionMethod = layout::cmDeflated;
  FileDateTime = 0;
  StoredFileDateTime = 0;
  Crc32 = 0xFFFFFFFF;
  StoredCompressedSize = 0;
  StoredUncompressedSize = 0;
  FileNameLength = 0;
  CentralExtraLength = 0;
  LocalExtraLength = 0;
  CommentLength = 0;
  StoredDiskStart = 0;
  InternalAttributes = 1;
  ExternalAttributes = 0x20;  // the DOS archive bit
  StoredLocalOffset = 0;
  CentralOffset = 0;
  fileName_.clear();
  directory_.clear();
  zip64Record_.reset();
  comment_.reset();
  unicodeComment_.clear();
  Selected = false;
  Marked = false;
  OEMConvert = oemNever;
}

// Reads the central header at the stream's position. In an archive of
// several parts the 46 fixed bytes may run over the end of a part; with a
// callback the rest is taken from the next part. A failed read leaves the
// stream where this call found it, or, once the callback has moved to the
// next part, where that part was handed over: the old part is closed then.
bool TZipHeaderInfo::ReadCentral(platform::TStream*& stream, const NextPartCallback& nextPart) {
  const int64_t start = stream->Position();
  int64_t restore = start;
  int64_t headerStart = start;

  std::array<uint8_t, central::kSize> header{};
  auto got = static_cast<size_t>(stream->Read(header.data(), central::kSize));
  const bool beginsHeader = got >= 4 && LeReader(header).U32At(central::kSignature) == layout::kCentralHeaderSignature;
  if (nextPart && (got == 0 || (beginsHeader && got < central::kSize))) {
    nextPart(*this, stream);
    restore = stream->Position();
    // A header that starts on the new part is found there when its comment
    // is loaded later.
    if (got == 0) headerStart = restore;
    got += static_cast<size_t>(stream->Read(header.data() + got, static_cast<int64_t>(central::kSize - got)));
  }
  LeReader fields(header);
  if (got != central::kSize || fields.U32At(central::kSignature) != layout::kCentralHeaderSignature) {
    stream->Seek(restore, platform::soFromBeginning);
    return false;
  }

  std::string name(fields.U16At(central::kNameLength), '\0');
  if (!name.empty() && stream->Read(name.data(), static_cast<int64_t>(name.size())) != static_cast<int64_t>(name.size())) {
    stream->Seek(restore, platform::soFromBeginning);
    return false;
  }
  const uint16_t madeBy = fields.U16At(central::kVersionMadeBy);
  const uint16_t flags = fields.U16At(central::kFlags);
  FillFromCentral(header.data(), PreparedName(name, flags, madeBy));
  CentralOffset = static_cast<uint64_t>(headerStart);
  unicodeComment_.clear();

  if (CentralExtraLength > 0) {
    const int64_t afterName = stream->Position();
    std::optional<std::vector<uint8_t>> path = ExtraBlock(ReadExtraField(*stream), layout::extra::kUnicodePathId);
    if (std::optional<std::string> unicode = path ? UnicodeText(*path, name) : std::nullopt)
      SetName(PreparedName(*unicode, layout::flags::kUtf8Names, madeBy));
    stream->Seek(afterName, platform::soFromBeginning);
  }
  return true;  // the stream stands at the extra field
}

bool TZipHeaderInfo::ReadLocal(platform::TStream& stream) {
  const int64_t start = stream.Position();
  std::array<uint8_t, local::kSize> header{};
  LeReader fields(header);
  if (stream.Read(header.data(), local::kSize) != static_cast<int64_t>(local::kSize) ||
      fields.U32At(local::kSignature) != layout::kLocalHeaderSignature) {
    stream.Seek(start, platform::soFromBeginning);
    return false;
  }

  std::string name(fields.U16At(local::kNameLength), '\0');
  if (!name.empty() && stream.Read(name.data(), static_cast<int64_t>(name.size())) != static_cast<int64_t>(name.size())) {
    stream.Seek(start, platform::soFromBeginning);
    return false;
  }
  const uint16_t flags = fields.U16At(local::kFlags);
  FillFromLocal(header.data(), PreparedName(name, flags, std::nullopt));  // a local header names no host

  // Only a Zip64 block at the very start of the extra field is recognised,
  // and it is kept byte for byte: a local Zip64 block always carries both
  // sizes, so they land at their places in the record. The record's 32
  // bytes are read whatever the extra field's length (a block of 20 bytes
  // takes 12 of what follows, which no value is read from). A Unicode Path
  // field may be anywhere in the extra field.
  if (LocalExtraLength > 0) {
    const int64_t afterName = stream.Position();
    std::vector<uint8_t> extra(std::max<size_t>(LocalExtraLength, TZip64Record::kSize));
    extra.resize(static_cast<size_t>(stream.Read(extra.data(), static_cast<int64_t>(extra.size()))));
    if (extra.size() >= TZip64Record::kSize) {
      auto block = std::make_unique<TZip64Record>();
      std::copy_n(extra.begin(), TZip64Record::kSize, block->Bytes.begin());
      if (block->HeaderId() == layout::extra::kZip64HeaderId) zip64Record_ = std::move(block);
    }
    extra.resize(std::min<size_t>(extra.size(), LocalExtraLength));
    std::optional<std::vector<uint8_t>> path = ExtraBlock(extra, layout::extra::kUnicodePathId);
    if (std::optional<std::string> unicode = path ? UnicodeText(*path, name) : std::nullopt)
      SetName(PreparedName(*unicode, layout::flags::kUtf8Names, std::nullopt));
    stream.Seek(afterName, platform::soFromBeginning);
  }
  // Set after the block is taken so that an offset beyond 4 GiB is kept in
  // full in the record rather than cut to its low 32 bits.
  SetLocalOffset(start);
  return true;  // the stream stands at the extra field
}

void TZipHeaderInfo::FillFromCentral(const uint8_t* header, const std::string& name) {
  LeReader fields({header, central::kSize});
  VersionMadeBy = fields.U16At(central::kVersionMadeBy);
  VersionNeeded = fields.U16At(central::kVersionNeeded);
  Flags = fields.U16At(central::kFlags);
  CompressionMethod = fields.U16At(central::kMethod);
  StoredFileDateTime = fields.U32At(central::kDateTime);
  FileDateTime = platform::FixDosDateTime(StoredFileDateTime);
  Crc32 = fields.U32At(central::kCrc32);
  StoredCompressedSize = fields.U32At(central::kCompressedSize);
  StoredUncompressedSize = fields.U32At(central::kUncompressedSize);
  FileNameLength = fields.U16At(central::kNameLength);
  CentralExtraLength = fields.U16At(central::kExtraLength);
  CommentLength = fields.U16At(central::kCommentLength);
  StoredDiskStart = fields.U16At(central::kDiskStart);
  InternalAttributes = fields.U16At(central::kInternalAttributes);
  ExternalAttributes = fields.U32At(central::kExternalAttributes);
  StoredLocalOffset = fields.U32At(central::kLocalOffset);
  CentralOffset = 0;
  SetName(name);
  comment_.reset();
  Selected = false;
  Marked = false;
}

void TZipHeaderInfo::FillFromLocal(const uint8_t* header, const std::string& name) {
  LeReader fields({header, local::kSize});
  VersionMadeBy = 0;  // a local header does not say which host made it
  VersionNeeded = fields.U16At(local::kVersionNeeded);
  Flags = fields.U16At(local::kFlags);
  CompressionMethod = fields.U16At(local::kMethod);
  StoredFileDateTime = fields.U32At(local::kDateTime);
  FileDateTime = platform::FixDosDateTime(StoredFileDateTime);
  Crc32 = fields.U32At(local::kCrc32);
  StoredCompressedSize = fields.U32At(local::kCompressedSize);
  StoredUncompressedSize = fields.U32At(local::kUncompressedSize);
  FileNameLength = fields.U16At(local::kNameLength);
  LocalExtraLength = fields.U16At(local::kExtraLength);
  CommentLength = 0;
  StoredDiskStart = 0;
  InternalAttributes = 0;
  ExternalAttributes = 0;
  StoredLocalOffset = 0;
  CentralOffset = 0;
  SetName(name);
  comment_.reset();
  Selected = false;
  Marked = false;
}

// Zip64 values come in a fixed order and only for the fields whose header
// value is the all-ones marker. The walk resumes right after the last value
// taken, not after the block's declared size.
std::vector<uint8_t> TZipHeaderInfo::ReadExtraField(platform::TStream& stream) {
  std::vector<uint8_t> bytes(CentralExtraLength);
  bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), CentralExtraLength)));
  LeReader walk(bytes);
  while (walk.Position() < walk.Size()) {
    if (!walk.CanRead(layout::extra::kBlockHeaderSize)) break;
    const uint16_t id = walk.U16();
    const uint16_t dataSize = walk.U16();
    if (id == layout::extra::kZip64HeaderId) {
      if (!TakeZip64Values(walk)) break;
    } else {
      walk.Skip(dataSize);
    }
  }
  unicodeComment_ = ExtraBlock(bytes, layout::extra::kUnicodeCommentId).value_or(std::vector<uint8_t>());
  return bytes;
}

bool TZipHeaderInfo::TakeZip64Values(LeReader& reader) {
  namespace extra = layout::extra;
  if (StoredUncompressedSize == layout::kZip64Marker32) {
    if (!reader.CanRead(extra::kZip64SizeWidth)) return false;
    EnsureZip64Record().SetUncompressedSize(reader.U64());
  }
  if (StoredCompressedSize == layout::kZip64Marker32) {
    if (!reader.CanRead(extra::kZip64SizeWidth)) return false;
    EnsureZip64Record().SetCompressedSize(reader.U64());
  }
  if (StoredLocalOffset == layout::kZip64Marker32) {
    if (!reader.CanRead(extra::kZip64OffsetWidth)) return false;
    EnsureZip64Record().SetLocalOffset(reader.U64());
  }
  if (StoredDiskStart == layout::kZip64Marker16) {
    if (!reader.CanRead(extra::kZip64DiskWidth)) return false;
    EnsureZip64Record().SetDiskStart(reader.U32());
  }
  return true;
}

// A name ends at its first NUL byte, as it does for the file system: the
// listing, the containment check and every file operation must all see the
// same name, and a name carried on past a NUL ("..\x" NUL "\..\y") would
// pass the check as one path and be written as another.
//
// A UTF-8 name (7-Zip, Info-ZIP on Unix, macOS) is turned into the
// internal form instead of going through the OEM rule, a character GBK
// cannot hold taking its four-byte code; a name flagged as UTF-8 that is
// not keeps its bytes whole rather than come out half converted. The OEM
// rule applies to names of MS-DOS hosts and of local headers.
std::string TZipHeaderInfo::PreparedName(std::string name, uint16_t flags, std::optional<uint16_t> madeBy) const {
  name.resize(std::min(name.size(), name.find('\0')));
  SlashToBackslash(name);
  if (StoredAsUtf8(name, flags, madeBy)) {
    bool complete = false;
    std::string converted = platform::Utf8ToGbk(name, &complete);
    return complete ? converted : name;
  }
  if (!madeBy || layout::HostSystem(*madeBy) == layout::kHostMsDos) ConvertName(name);
  return name;
}

std::string TZipHeaderInfo::DecodeComment(const std::string& stored) const {
  std::optional<std::string> unicode = UnicodeText(unicodeComment_, stored);
  if (!unicode && !StoredAsUtf8(stored, Flags, VersionMadeBy)) return stored;
  bool complete = false;
  std::string converted = platform::Utf8ToGbk(unicode.value_or(stored), &complete);
  return complete ? converted : stored;
}

void TZipHeaderInfo::ConvertName(std::string& name) const {
  const bool convert =
      OEMConvert == oemAlways || (OEMConvert == oemFlexible && (VersionMadeBy & kFlexibleKeepBits) != kFlexibleKeepBits);
  if (convert) platform::OemToAnsi(name);
}

void TZipHeaderInfo::SetFileName(const std::string& text) {
  if (text == fileName_) return;
  fileName_ = text;
  FileNameLength = static_cast<uint16_t>(directory_.size() + fileName_.size());
}

void TZipHeaderInfo::SetDirectory(const std::string& text) {
  std::string value = text;
  // A trailing byte 0x5C may be the second byte of a double-byte character.
  if (!value.empty() && platform::LastDelimiter("\\", value) != value.size() - 1) value += '\\';
  if (value == directory_) return;
  directory_ = std::move(value);
  FileNameLength = static_cast<uint16_t>(directory_.size() + fileName_.size());
}

// The split point is the last backslash that is not the second byte of a
// double-byte character: "dir\sub\" is all directory. A colon is part of
// a name ("a:b", "run-10:15:30.txt"): a drive is named only by "X:\" at
// the start, whose backslash splits it off like any other.
void TZipHeaderInfo::SetName(const std::string& name) {
  const size_t at = platform::LastDelimiter("\\", name);
  if (at == std::string::npos) {
    SetDirectory("");
    SetFileName(name);
  } else {
    SetDirectory(name.substr(0, at + 1));
    SetFileName(name.substr(at + 1));
  }
  // The setters count only a change; a name cut to nothing changes nothing.
  FileNameLength = static_cast<uint16_t>(directory_.size() + fileName_.size());
}

// A marker without a Zip64 record has nothing to stand for: the stored
// value is all there is.
int64_t TZipHeaderInfo::CompressedSize() const {
  if (StoredCompressedSize == layout::kZip64Marker32 && zip64Record_)
    return static_cast<int64_t>(zip64Record_->CompressedSize());
  return StoredCompressedSize;
}

int64_t TZipHeaderInfo::UncompressedSize() const {
  if (StoredUncompressedSize == layout::kZip64Marker32 && zip64Record_)
    return static_cast<int64_t>(zip64Record_->UncompressedSize());
  return StoredUncompressedSize;
}

int64_t TZipHeaderInfo::LocalOffset() const {
  if (StoredLocalOffset == layout::kZip64Marker32 && zip64Record_)
    return static_cast<int64_t>(zip64Record_->LocalOffset());
  return StoredLocalOffset;
}

uint32_t TZipHeaderInfo::DiskStart() const {
  if (StoredDiskStart == layout::kZip64Marker16 && zip64Record_) return zip64Record_->DiskStart();
  return StoredDiskStart;
}

namespace {

// A value the 32-bit field cannot hold, or one equal to the marker itself,
// lives in the Zip64 record.
bool NeedsZip64(int64_t value) {
  const auto bits = static_cast<uint64_t>(value);
  return (bits >> 32) != 0 || bits == layout::kZip64Marker32;
}

}  // namespace

void TZipHeaderInfo::SetCompressedSize(int64_t value) {
  if (NeedsZip64(value)) {
    EnsureZip64Record().SetCompressedSize(static_cast<uint64_t>(value));
    StoredCompressedSize = layout::kZip64Marker32;
  } else {
    StoredCompressedSize = static_cast<uint32_t>(value);
  }
}

void TZipHeaderInfo::SetLocalOffset(int64_t value) {
  if (NeedsZip64(value)) {
    EnsureZip64Record().SetLocalOffset(static_cast<uint64_t>(value));
    StoredLocalOffset = layout::kZip64Marker32;
  } else {
    StoredLocalOffset = static_cast<uint32_t>(value);
  }
}

TZip64Record& TZipHeaderInfo::EnsureZip64Record() {
  if (!zip64Record_) {
    zip64Record_ = std::make_unique<TZip64Record>();
    zip64Record_->SetHeaderId(layout::extra::kZip64HeaderId);
    zip64Record_->SetDataSize(0);
  }
  return *zip64Record_;
}

void TZipHeaderInfo::SetComment(const std::optional<std::string>& text) {
  if (text && !text->empty()) {
    comment_ = *text;
    CommentLength = static_cast<uint16_t>(text->size());
  } else {
    comment_.reset();
    CommentLength = 0;
  }
}

// Copies an entry as stored, markers included. The working entry is reused
// for entry after entry, so a comment that the source has not loaded is
// dropped here too: it is loaded again on demand.
void TZipHeaderInfo::Assign(const platform::TPersistent& source) {
  const auto* other = dynamic_cast<const TZipHeaderInfo*>(&source);
  if (other == nullptr) {
    platform::TPersistent::Assign(source);  // refuses a foreign class
    return;
  }
  if (other == this) return;
  VersionMadeBy = other->VersionMadeBy;
  VersionNeeded = other->VersionNeeded;
  Flags = other->Flags;
  CompressionMethod = other->CompressionMethod;
  FileDateTime = other->FileDateTime;
  StoredFileDateTime = other->StoredFileDateTime;
  Crc32 = other->Crc32;
  StoredCompressedSize = other->StoredCompressedSize;
  StoredUncompressedSize = other->StoredUncompressedSize;
  FileNameLength = other->FileNameLength;
  CentralExtraLength = other->CentralExtraLength;
  LocalExtraLength = other->LocalExtraLength;
  CommentLength = other->CommentLength;
  // The disk number as the source resolves it; one too large for 16 bits
  // keeps the marker and comes from the copied Zip64 record.
  const uint32_t disk = other->DiskStart();
  StoredDiskStart = disk < layout::kZip64Marker16 ? static_cast<uint16_t>(disk) : layout::kZip64Marker16;
  InternalAttributes = other->InternalAttributes;
  ExternalAttributes = other->ExternalAttributes;
  StoredLocalOffset = other->StoredLocalOffset;
  CentralOffset = other->CentralOffset;
  SetFileName(other->fileName_);
  SetDirectory(other->directory_);
  if (other->zip64Record_) EnsureZip64Record().Bytes = other->zip64Record_->Bytes;
  unicodeComment_ = other->unicodeComment_;
  if (other->CommentLength != 0 && other->comment_)
    comment_ = other->comment_;
  else
    comment_.reset();
  Selected = other->Selected;
  Marked = other->Marked;
}

}  // namespace zip
