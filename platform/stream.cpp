/*
 * Implements the byte streams. TStream builds exact reads and writes, little-endian integers and
 * the size on the virtual Read, Write and Seek, and THandleStream supplies those over a file
 * descriptor. TFileStream gets that descriptor from an internal name, replacing an existing file
 * with a new inode on create and refusing to write to a file whose write bits are all clear.
 */
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/encoding.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// A quoted file name in a message; messages stay in the internal code page.
std::string FileMessage(const char* verb, const std::string& fileName, int error) {
  return std::string("Cannot ") + verb + " file \"" + fileName + "\". " + SystemReason(error);
}

// The error number is taken by value before the message is built, so
// nothing on the way can change it.
[[noreturn]] void ThrowCreateError(const std::string& fileName, int error) {
  throw EFCreateError(FileMessage("create", fileName, error), error);
}
[[noreturn]] void ThrowOpenError(const std::string& fileName, int error) {
  throw EFOpenError(FileMessage("open", fileName, error), error);
}

}  // namespace

int64_t TStream::Size() {
  // Saves the position so that the seek to the end leaves the stream where it was.
  int64_t position = Seek(0, soFromCurrent);
  int64_t size = Seek(0, soFromEnd);
  Seek(position, soFromBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream does not support setting its size"); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // Zero bytes succeed without a call; any short transfer, such as 3 of 4 bytes at the end,
  // raises.
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

uint32_t TStream::ReadUInt32LE() {
  unsigned char bytes[4];
  ReadBuffer(bytes, sizeof bytes);
  // Only the top byte is cast: bytes[3] << 24 done as int could overflow into the sign bit.
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void TStream::WriteUInt32LE(uint32_t value) {
  unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  WriteBuffer(bytes, sizeof bytes);
}

int64_t THandleStream::Read(void* buffer, int64_t count) {
  auto* bytes = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    ssize_t got = ::read(handle_, bytes + done, static_cast<size_t>(count - done));
    if (got < 0) {
      if (errno == EINTR) continue;
      // Bytes already read are returned as a short count instead of being lost to an exception.
      if (done > 0) break;
      throw EReadError("Stream read error: " + SystemReason(errno));
    }
    // End of file: the count so far is returned, zero at the very end.
    if (got == 0) break;
    done += got;
  }
  return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    ssize_t put = ::write(handle_, bytes + done, static_cast<size_t>(count - done));
    if (put < 0) {
      if (errno == EINTR) continue;
      break;  // a full disk or a size limit: the short count tells the caller
    }
    if (put == 0) break;
    done += put;
  }
  return done;
}

int64_t THandleStream::Seek(int64_t offset, int origin) {
  int whence = origin == soFromBeginning ? SEEK_SET : origin == soFromCurrent ? SEEK_CUR : SEEK_END;
  off_t result = ::lseek(handle_, static_cast<off_t>(offset), whence);
  if (result < 0) throw EStreamError("Seek error: " + SystemReason(errno));
  return result;
}

int64_t THandleStream::Size() {
  struct stat info {};
  if (::fstat(handle_, &info) != 0) throw EStreamError("Stream size error: " + SystemReason(errno));
  return info.st_size;
}

void THandleStream::SetSize(int64_t size) {
  if (::ftruncate(handle_, static_cast<off_t>(size)) != 0)
    throw EWriteError("Cannot set the stream size: " + SystemReason(errno));
}

bool ModeGrantsWrite(uint16_t mode) {
  // fmCreate is checked whole first, since its low two bits are zero and would otherwise read as
  // fmOpenRead.
  return mode == fmCreate || (mode & 0x3) == fmOpenWrite || (mode & 0x3) == fmOpenReadWrite;
}

namespace {

// The common case, a name that is free, costs one call; only a name that is
// taken is looked at, and what may be replaced is removed first.
int CreateReplacing(const std::string& osName, const std::string& fileName) {
  // O_EXCL never opens through an existing name or symbolic link; only EEXIST leads on to the
  // slower path below.
  int fd = ::open(osName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  if (errno != EEXIST) ThrowCreateError(fileName, errno);
  struct stat info {};
  if (::lstat(osName.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) ThrowCreateError(fileName, EISDIR);
    // A symbolic link is itself unlinked, never its target, so its bits are not checked for
    // read-only.
    if (!S_ISLNK(info.st_mode) && (info.st_mode & 0222) == 0)
      ThrowCreateError(fileName, EACCES);
    // ENOENT means the name was removed between lstat and unlink, which leaves it just as free.
    if (::unlink(osName.c_str()) != 0 && errno != ENOENT) ThrowCreateError(fileName, errno);
  }
  // If the name was taken again meanwhile, this fails with EEXIST instead of opening it.
  fd = ::open(osName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) ThrowCreateError(fileName, errno);
  return fd;
}

int OpenExisting(const std::string& osName, const std::string& fileName, uint16_t mode) {
  int access = mode & 0x3;
  int flags = access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  if (flags != O_RDONLY) {
    struct stat info {};
    // All write bits clear stands for DOS read-only and is refused before open, which root would
    // pass.
    if (::stat(osName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && (info.st_mode & 0222) == 0)
      ThrowOpenError(fileName, EACCES);
  }
  int fd = ::open(osName.c_str(), flags | O_CLOEXEC);
  if (fd < 0) ThrowOpenError(fileName, errno);
  struct stat info {};
  // A directory opens read-only without error, so it is rejected after the open.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    ThrowOpenError(fileName, EISDIR);
  }
  return fd;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(-1), fileName_(fileName), mode_(mode) {
  std::string osName = ToOsPath(fileName);
  // A throw here leaves the object unbuilt, so no destructor runs and no descriptor is left open.
  handle_ = mode == fmCreate ? CreateReplacing(osName, fileName) : OpenExisting(osName, fileName, mode);
}

TFileStream::~TFileStream() {
  if (handle_ >= 0) ::close(handle_);
}

bool FlushFileHandle(int handle) { return ::fsync(handle) == 0; }

}  // namespace platform
