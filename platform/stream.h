// The abstract stream and the platform's file stream.
//
// Open modes keep the values the engine was written against: an access mode
// in the low bits, a sharing mode above it, and fmCreate on its own.
//
// Sharing on Windows: the modes are the system's own and are enforced; a file
// in use that is created over is moved aside (platform/win32/file_stream.cpp).
//
// Sharing on Linux: the sharing modes are accepted and documented here, not
// enforced. POSIX has no mandatory share locks, so "others may read but not
// write" only describes how this program itself uses the file. Creating a
// file (fmCreate) over an existing one unlinks the old directory entry first
// and creates a new inode, so a program still running from the old file keeps
// its image and nothing fails with "text file busy". A file whose write bits
// are all clear stands for the DOS read-only attribute: creating over it, or
// opening it for writing, fails even for root, as the engine's read-only
// rules expect.
#pragma once

#include <cstdint>
#include <string>

#include "platform/persistent.h"

namespace platform {

constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;

// Seek origins.
constexpr int soFromBeginning = 0;
constexpr int soFromCurrent = 1;
constexpr int soFromEnd = 2;

class TStream : public TPersistent {
 public:
  ~TStream() override = default;

  // Transfer up to count bytes; the result is the number moved. A short
  // count is not an error here.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves to offset from origin (0, 1 or 2) and returns the new position.
  virtual int64_t Seek(int64_t offset, int origin) = 0;

  int64_t Position() { return Seek(0, soFromCurrent); }
  void SetPosition(int64_t position) { Seek(position, soFromBeginning); }
  // The size, found by seeking to the end and back.
  virtual int64_t Size();
  virtual void SetSize(int64_t size);

  // Read or write exactly count bytes or raise EReadError / EWriteError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);

  // A 32-bit value in little-endian byte order, read or written whole
  // (EReadError / EWriteError otherwise).
  uint32_t ReadUInt32LE();
  void WriteUInt32LE(uint32_t value);

 protected:
  TStream() = default;
};

// A stream over an operating-system file descriptor.
class THandleStream : public TStream {
 public:
  explicit THandleStream(int handle) : handle_(handle) {}
  int Handle() const { return handle_; }

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Size() override;
  // Raises EWriteError with the system's reason when the size cannot be set.
  void SetSize(int64_t size) override;

 protected:
  int handle_;
};

// A file opened by its internal (GBK, "\"-separated) name.
// Raises EFCreateError or EFOpenError: "Cannot create file "<name>". <reason>".
class TFileStream : public THandleStream {
 public:
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  const std::string& FileName() const { return fileName_; }
  uint16_t Mode() const { return mode_; }

 private:
  std::string fileName_;
  uint16_t mode_;
};

// True when the mode lets the stream write.
bool ModeGrantsWrite(uint16_t mode);

// Asks the system to write the file's data to disk.
bool FlushFileHandle(int handle);

}  // namespace platform
