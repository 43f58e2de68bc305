// Archives damaged after a real tool made them: one entry's fields
// patched by name, in the central header, the local header or both.
#pragma once

#include <cstddef>
#include <string>

namespace testing_support {

enum class ArchiveDamage {
  kNone,
  kBadCrc,          // the directory's CRC-32 of the entry is wrong
  kWrongSize,       // the directory declares one byte more than the entry holds
  kUnknownMethod,   // the entry's method is 12 (BZip2), which the engine does not decode
  kEncrypted,       // the entry is marked encrypted (no password is set)
  kAes,             // the entry is encrypted with WinZip's AES (method 99)
  kEscapingName,    // the entry's name begins with ".." in place of its first two bytes
  kDataEndEarly,    // the entry's local extra field claims 65,535 bytes: its data lie past the end
  kCorruptDeflate,  // the entry's Deflate data start with a reserved block type
  kNotAnArchive,    // not a ZIP archive at all
};

// The offset of the central header of the entry name; npos when there is
// none.
size_t CentralHeaderOf(const std::string& zip, const std::string& name);

// Damages the entry name of zip; false when the damage needs an entry and
// there is no such entry (zip is then unchanged).
bool Damage(std::string& zip, ArchiveDamage damage, const std::string& name);

}  // namespace testing_support
