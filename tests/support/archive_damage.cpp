/*
 * Patches one entry of a ZIP archive held in a string, so that tests can give the reader damage
 * that no real tool writes. CentralHeaderOf finds the entry's central-directory record by its
 * signature, its name length and its name. Damage reads that record's local-header offset and
 * overwrites fields in the central header, the local header or both, in place, through
 * little-endian readers and writers over the string's bytes. kNone and kNotAnArchive never look
 * for the entry: the string is left as it is or replaced outright.
 */
#include "tests/support/archive_damage.h"

#include <cstdint>
#include <span>

#include "zip/records/record_layouts.h"

namespace testing_support {

namespace {

namespace central = zip::layout::central;
namespace local = zip::layout::local;

// A writable byte view of the string's buffer for LeReader and LeWriter; it is valid only while
// the string is not reallocated.
std::span<uint8_t> BytesOf(std::string& zip) { return {reinterpret_cast<uint8_t*>(zip.data()), zip.size()}; }

}  // namespace

size_t CentralHeaderOf(const std::string& zip, const std::string& name) {
  zip::layout::LeReader fields({reinterpret_cast<const uint8_t*>(zip.data()), zip.size()});
  const std::string signature("PK\1\2", 4);
  // The signature can also turn up by chance inside file data, so each hit is checked. Fits keeps
  // the reads inside the string, and the stored name length and name must both match. The search
  // moves on by one byte, and the first hit that passes is returned.
  for (size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 1))
    if (fields.Fits(at, central::kSize + name.size()) && fields.U16At(at + central::kNameLength) == name.size() &&
        zip.compare(at + central::kSize, name.size(), name) == 0)
      return at;
  return std::string::npos;
}

bool Damage(std::string& zip, ArchiveDamage damage, const std::string& name) {
  if (damage == ArchiveDamage::kNone) return true;
  if (damage == ArchiveDamage::kNotAnArchive) {
    zip = "this is no archive at all, only text that ends here\n";
    return true;
  }
  size_t header = CentralHeaderOf(zip, name);
  // The entry is looked up before any write, so a false return leaves zip untouched.
  if (header == std::string::npos) return false;
  zip::layout::LeReader read(BytesOf(zip));
  zip::layout::LeWriter write(BytesOf(zip));
  // The local offset is read before any patch; each kind that touches the local header indexes
  // from it.
  const size_t localHeader = read.U32At(header + central::kLocalOffset);
  switch (damage) {
    case ArchiveDamage::kBadCrc:
      // The complement differs from the stored CRC in every bit, so the check fails whatever the
      // real value is.
      write.U32At(header + central::kCrc32, ~read.U32At(header + central::kCrc32));
      break;
    case ArchiveDamage::kWrongSize:
      write.U32At(header + central::kUncompressedSize, read.U32At(header + central::kUncompressedSize) + 1);
      break;
    case ArchiveDamage::kUnknownMethod:
      // Only the low byte of each method field is written, and the same value goes in both
      // headers.
      zip[header + central::kMethod] = zip[localHeader + local::kMethod] = 12;
      break;
    case ArchiveDamage::kEncrypted:  // the low byte of the flags: bit 0 alone
      zip[header + central::kFlags] = zip[localHeader + local::kFlags] = 1;
      break;
    case ArchiveDamage::kAes:
      zip[header + central::kFlags] = zip[localHeader + local::kFlags] = 1;
      zip[header + central::kMethod] = zip[localHeader + local::kMethod] = 99;
      break;
    case ArchiveDamage::kEscapingName:
      // Overwrites the first two bytes of the name in both copies without changing its length, so
      // every offset after it stays valid.
      zip.replace(header + central::kSize, 2, "..");
      zip.replace(localHeader + local::kSize, 2, "..");
      break;
    case ArchiveDamage::kDataEndEarly:
      // Only the local extra length grows; the data start, computed from the local header, moves
      // beyond the archive's end.
      write.U16At(localHeader + local::kExtraLength, 0xFFFF);
      break;
    case ArchiveDamage::kCorruptDeflate: {
      // The data start is the local header, plus its fixed size, plus its name and extra lengths,
      // as the local header records them.
      size_t data = localHeader + local::kSize + read.U16At(localHeader + local::kNameLength) +
                    read.U16At(localHeader + local::kExtraLength);
      // 0x07 is 111 in binary: bit 0 (BFINAL) is 1, and bits 1 and 2 give type 3.
      zip[data] = '\x07';  // final block, type 3: reserved
      break;
    }
    case ArchiveDamage::kNone:
    case ArchiveDamage::kNotAnArchive:
      break;
  }
  return true;
}

}  // namespace testing_support
