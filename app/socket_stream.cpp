/*
 * Passes reads and writes of the descriptor fd_ straight to recv and send, and turns error numbers
 * into text.
 */
#include "app/socket_stream.h"

#include <sys/socket.h>

#include <cstring>

namespace app::net {

ssize_t SocketStream::Read(char* buffer, size_t size) { return ::recv(fd_, buffer, size, 0); }

// MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
ssize_t SocketStream::Write(const char* data, size_t size) { return ::send(fd_, data, size, MSG_NOSIGNAL); }

std::string SocketStream::Reason(int error) const { return std::strerror(error); }

}  // namespace app::net
