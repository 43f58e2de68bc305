/*
 * The POSIX side of the TCP calls. ConnectTcp resolves a name and hands each address to
 * ConnectWithin, which connects a non-blocking socket within a deadline, then makes it blocking
 * with kernel send and receive timeouts. ConnectToPeer takes the same path for the peer address of
 * a connected socket at another port. Every failure goes through Failed, which fills the caller's
 * TNetFailure from an error number.
 */
#include "platform/net/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// A blocking socket's kernel timeout shows up as EAGAIN or EWOULDBLOCK from recv or send, and a
// connect deadline as ETIMEDOUT, so all three count as timedOut.
void Failed(TNetFailure& failure, int error) {
  failure.error = error;
  failure.reason = std::strerror(error);
  failure.timedOut = error == ETIMEDOUT || error == EAGAIN || error == EWOULDBLOCK;
}

// Waits for a non-blocking connect within timeoutMs; the system's error
// number when it fails, 0 when it connected.
int FinishConnect(int fd, int timeoutMs) {
  pollfd entry{fd, POLLOUT, 0};
  int ready = ::poll(&entry, 1, timeoutMs);
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  // Writable does not mean connected: SO_ERROR holds the connect's outcome, 0 when it succeeded.
  int error = 0;
  socklen_t size = sizeof error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
  return error;
}

TDescriptor ConnectWithin(const sockaddr* address, socklen_t length, int timeoutMs, int ioTimeoutSeconds,
                          TNetFailure& failure) {
  // Non-blocking only for the connect, so that poll can bound it by timeoutMs; the flag is cleared
  // once it has connected.
  TDescriptor fd(::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.Valid()) {
    Failed(failure, errno);
    return {};
  }
  if (::connect(fd.Get(), address, length) != 0) {
    int error = errno == EINPROGRESS ? FinishConnect(fd.Get(), timeoutMs) : errno;
    if (error != 0) {
      Failed(failure, error);
      return {};
    }
  }
  ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
  // A zero ioTimeoutSeconds gives a zero timeval, which the kernel takes as no limit.
  timeval limit{ioTimeoutSeconds, 0};
  if (::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
      ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
    Failed(failure, errno);
    return {};
  }
  return fd;
}

}  // namespace

TDescriptor ConnectTcp(const std::string& host, uint16_t port, int timeoutMs, int ioTimeoutSeconds,
                       TNetFailure& failure) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // A lookup failure carries no errno, so error and timedOut are left as they were and only reason
  // and lookup are set.
  if (int lookup = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); lookup != 0) {
    failure.reason = ::gai_strerror(lookup);
    failure.lookup = true;
    return {};
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  // Each failed address overwrites failure, so after the loop it holds the reason of the last
  // address tried.
  for (addrinfo* address = found; address != nullptr; address = address->ai_next)
    if (TDescriptor fd = ConnectWithin(address->ai_addr, address->ai_addrlen, timeoutMs, ioTimeoutSeconds, failure);
        fd.Valid())
      return fd;
  return {};
}

TDescriptor ConnectToPeer(int connected, uint16_t port, int timeoutMs, int ioTimeoutSeconds, TNetFailure& failure) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(connected, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    Failed(failure, errno);
    return {};
  }
  if (peer.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in*>(&peer)->sin_port = htons(port);
  else
    reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port = htons(port);
  return ConnectWithin(reinterpret_cast<sockaddr*>(&peer), length, timeoutMs, ioTimeoutSeconds, failure);
}

int64_t ReceiveSome(int socket, char* buffer, size_t size, TNetFailure& failure) {
  for (;;) {
    ssize_t got = ::recv(socket, buffer, size, 0);
    if (got >= 0) return got;
    if (errno != EINTR) {
      Failed(failure, errno);
      return -1;
    }
  }
}

bool SendAll(int socket, const char* data, size_t size, TNetFailure& failure) {
  size_t sent = 0;
  while (sent < size) {
    // MSG_NOSIGNAL makes a vanished peer show as EPIPE instead of raising SIGPIPE.
    ssize_t n = ::send(socket, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A send that moved nothing without an error cannot go on either.
      Failed(failure, n < 0 ? errno : EPIPE);
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

void ShutdownSocket(int socket) { ::shutdown(socket, SHUT_RDWR); }

}  // namespace platform
