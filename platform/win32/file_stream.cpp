// File streams on Windows. The sharing modes are the system's own and are
// enforced: a file opened "deny write" cannot be opened for writing
// elsewhere until it is closed. Creating a file over an existing one
// empties it; one that is in use (a running program, a loaded library) is
// moved aside first, so that the new file takes its name while the program
// keeps running from the old one. A read-only file still makes the creation
// fail, as the engine's read-only rules expect.
#include "platform/stream.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/win32/aside.h"
#include "platform/win32/wide.h"

namespace platform {

namespace {

constexpr DWORD kLargestTransfer = 1u << 30;

std::string SystemReason(int error) { return std::strerror(error); }

std::string FileMessage(const char* verb, const std::string& fileName, int error) {
  return std::string("Cannot ") + verb + " file \"" + fileName + "\". " + SystemReason(error);
}

DWORD ShareModeOf(uint16_t mode) {
  switch (mode & 0xF0) {
    case fmShareDenyWrite:
      return FILE_SHARE_READ;
    case fmShareDenyRead:
      return FILE_SHARE_WRITE;
    case fmShareDenyNone:
      return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    default:  // exclusive, and the compatibility mode, which is exclusive on these systems
      return 0;
  }
}

DWORD AccessOf(uint16_t mode) {
  switch (mode & 0x3) {
    case fmOpenWrite:
      return GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    case fmOpenReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

// The error number of a failed open or creation: a folder in the way is
// told as such, as on Linux, not as the access denied Windows reports.
int FailureOf(const std::wstring& path) {
  DWORD error = ::GetLastError();
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return EISDIR;
  return win32::ErrnoOf(error);
}

HANDLE Create(const std::wstring& path, DWORD disposition) {
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

HANDLE CreateReplacing(const std::wstring& path, const std::string& fileName) {
  HANDLE handle = Create(path, CREATE_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE && win32::IsInUseError(::GetLastError())) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    bool movable = attributes != INVALID_FILE_ATTRIBUTES &&
                   (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
    if (movable && win32::MoveAside(path)) handle = Create(path, CREATE_NEW);
    if (handle == INVALID_HANDLE_VALUE) ::SetLastError(movable ? ::GetLastError() : ERROR_ACCESS_DENIED);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    int error = FailureOf(path);
    throw EFCreateError(FileMessage("create", fileName, error), error);
  }
  return handle;
}

HANDLE OpenExisting(const std::wstring& path, const std::string& fileName, uint16_t mode) {
  HANDLE handle = ::CreateFileW(path.c_str(), AccessOf(mode), ShareModeOf(mode), nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    int error = FailureOf(path);
    throw EFOpenError(FileMessage("open", fileName, error), error);
  }
  return handle;
}

}  // namespace

int64_t THandleStream::Read(void* buffer, int64_t count) {
  auto* bytes = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    DWORD got = 0;
    DWORD wanted = static_cast<DWORD>(std::min<int64_t>(count - done, kLargestTransfer));
    if (!::ReadFile(win32::HandleOf(handle_), bytes + done, wanted, &got, nullptr)) {
      if (done > 0) break;
      throw EReadError("Stream read error: " + SystemReason(win32::ErrnoOf(::GetLastError())));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    DWORD put = 0;
    DWORD wanted = static_cast<DWORD>(std::min<int64_t>(count - done, kLargestTransfer));
    // A full disk: the short count tells the caller.
    if (!::WriteFile(win32::HandleOf(handle_), bytes + done, wanted, &put, nullptr) || put == 0) break;
    done += put;
  }
  return done;
}

int64_t THandleStream::Seek(int64_t offset, int origin) {
  DWORD method = origin == soFromBeginning ? FILE_BEGIN : origin == soFromCurrent ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance{}, position{};
  distance.QuadPart = offset;
  if (!::SetFilePointerEx(win32::HandleOf(handle_), distance, &position, method))
    throw EStreamError("Seek error: " + SystemReason(win32::ErrnoOf(::GetLastError())));
  return position.QuadPart;
}

int64_t THandleStream::Size() {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(win32::HandleOf(handle_), &size))
    throw EStreamError("Stream size error: " + SystemReason(win32::ErrnoOf(::GetLastError())));
  return size.QuadPart;
}

void THandleStream::SetSize(int64_t size) {
  int64_t position = Seek(0, soFromCurrent);
  Seek(size, soFromBeginning);
  bool set = ::SetEndOfFile(win32::HandleOf(handle_)) != 0;
  int error = set ? 0 : win32::ErrnoOf(::GetLastError());
  Seek(position, soFromBeginning);
  if (!set) throw EWriteError("Cannot set the stream size: " + SystemReason(error));
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(-1), fileName_(fileName), mode_(mode) {
  std::wstring path = win32::SystemPath(fileName);
  HANDLE handle = mode == fmCreate ? CreateReplacing(path, fileName) : OpenExisting(path, fileName, mode);
  handle_ = win32::DescriptorFor(handle);
  if (handle_ < 0) throw EFOpenError(FileMessage("open", fileName, EMFILE), EMFILE);
}

TFileStream::~TFileStream() {
  if (handle_ >= 0) ::_close(handle_);
}

bool FlushFileHandle(int handle) { return ::FlushFileBuffers(win32::HandleOf(handle)) != 0; }

}  // namespace platform
