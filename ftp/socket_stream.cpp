/*
 * Clear-text reads and writes through the platform's socket calls, copying a failure's error
 * number into errno for Reason.
 */
#include "ftp/socket_stream.h"

#include <cerrno>
#include <cstring>

#include "platform/net/socket.h"

namespace ftp {

int64_t SocketStream::Read(char* buffer, size_t size) {
  platform::TNetFailure failure;
  int64_t got = platform::ReceiveSome(fd_, buffer, size, failure);
  if (got < 0) errno = failure.error;
  return got;
}

int64_t SocketStream::Write(const char* data, size_t size) {
  platform::TNetFailure failure;
  // SendAll either moves every byte or fails, so success reports the whole size.
  if (platform::SendAll(fd_, data, size, failure)) return static_cast<int64_t>(size);
  errno = failure.error;
  return -1;
}

std::string SocketStream::Reason(int error) const { return std::strerror(error); }

}  // namespace ftp
