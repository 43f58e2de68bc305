// The engine's exceptions: conditions that end an operation. Each has its
// own class under one engine base; the texts are the engine's own.
#pragma once

#include "platform/errors.h"

namespace zip {

class EZipExtractorError : public platform::Exception {
  using platform::Exception::Exception;
};

// No end record and the archive is taken for the first parts of a set.
class EIncompleteZip : public EZipExtractorError {
  using EZipExtractorError::EZipExtractorError;
};
class ENotAZipFile : public EZipExtractorError {
  using EZipExtractorError::EZipExtractorError;
};
class EBadZipFile : public EZipExtractorError {
  using EZipExtractorError::EZipExtractorError;
};
class EUserCanceled : public EZipExtractorError {
  using EZipExtractorError::EZipExtractorError;
};
// The archive ends before an entry's data does.
class EFatalUnzipError : public EZipExtractorError {
  using EZipExtractorError::EZipExtractorError;
};
// An entry decodes to more bytes than its directory says.
class EBiggerThanUncompressed : public EZipExtractorError {
  using EZipExtractorError::EZipExtractorError;
};
// An entry's compressed data break a limit of their format that no
// encoder can reach (a Shrink code size above 13 bits, a chain of codes
// that loops): the entry fails, the run goes on.
class EDamagedData : public EZipExtractorError {
  using EZipExtractorError::EZipExtractorError;
};
// An entry's compressed stream still wants bytes when the entry's own are
// used up: the entry is damaged (a failed entry, not the end of the run).
class EStreamTruncated : public EZipExtractorError {
  using EZipExtractorError::EZipExtractorError;
};
// Entries whose data overlap: one stream read many times over (a ZIP bomb).
class EOverlappedEntries : public EBadZipFile {
  using EBadZipFile::EBadZipFile;
};
// The output file took fewer bytes than were written (a full disk).
class ECantWriteUCF : public EZipExtractorError {
  using EZipExtractorError::EZipExtractorError;
};
class EZLibError : public EZipExtractorError {
  using EZipExtractorError::EZipExtractorError;
};
class EZCompressionError : public EZLibError {
  using EZLibError::EZLibError;
};

// The engine's texts (numbers of its string table where it has one).
namespace texts {
inline constexpr const char* kNotAValidZipFile = "Not a valid zip file!";
inline constexpr const char* kIncompleteZipFile = "Incomplete Zip File";
inline constexpr const char* kUserCanceledZipName = "User canceled setting zip file name.";
inline constexpr const char* kUserCanceledNewDisk = "User canceled loading new disk.";
inline constexpr const char* kUserAborted = "User Aborted Operation";                              // 181
inline constexpr const char* kUserCanceledDestDir = "User canceled Set Desination Directory";
inline constexpr const char* kPrematureEnd = "Premature end of file reached";                      // 194
inline constexpr const char* kBiggerThanUncompressed = "File is larger than uncompressed size!";  // 199
inline constexpr const char* kCantWriteUCF = "Cant write uncompressed file";                       // 207
inline constexpr const char* kZlibError = "error";
inline constexpr const char* kDamagedData = "Damaged compressed data";
inline constexpr const char* kBadImplodeTree = "Damaged compressed data: a bad Implode tree";
inline constexpr const char* kInvalidImplodeCode = "Damaged compressed data: a code no Implode tree has";
inline constexpr const char* kInflateOutOfMemory = "*** inflate out of memory ***";  // 193
inline constexpr const char* kError = "Error";
inline constexpr const char* kStreamTruncated = "Compressed data end before the stream does";
// The directory declares more entries than could be found (declared, found).
inline constexpr const char* kEntriesMissing = "Not a valid zip file! Its directory declares %llu entries, %llu were found";
inline constexpr const char* kOverlappedEntries = "Invalid zip file with overlapped components (possible zip bomb)";
inline constexpr const char* kReplaceExistingFile = "Replace existing file ";  // + FileName + "?"
inline constexpr const char* kFileExistsAlert = "File Exists Alert";
// An entry the engine cannot decode, by its name (internal form).
inline constexpr const char* kNamedMethodNotSupported = "%s: method %u (%s) is not supported";
inline constexpr const char* kMethodNotSupported = "%s: method %u is not supported";
inline constexpr const char* kStrongEncryptionNotSupported = "%s: strong encryption is not supported";
inline constexpr const char* kZipError = "Zip Error";
}  // namespace texts

}  // namespace zip
