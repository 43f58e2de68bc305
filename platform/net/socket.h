// TCP connections, the platform's network calls: connecting with a
// deadline, reads that wait at most a timeout, writes of a whole buffer, and
// a shutdown that breaks a blocked read or write from another thread.
// Sockets are descriptors (platform/descriptor.h); a failed call says why in
// a TNetFailure, with the system's own text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/descriptor.h"

namespace platform {

struct TNetFailure {
  std::string reason;     // the system's text ("Connection refused")
  int error = 0;          // the system's error number behind it
  bool lookup = false;    // the host name could not be resolved
  bool timedOut = false;  // the connect's deadline, or the read or write timeout, ran out
};

// Connects to host:port, trying each address the name resolves to in turn,
// each within timeoutMs. The socket then blocks, each read or write for at
// most ioTimeoutSeconds (0: without a limit); a timeout the kernel keeps
// costs no call per read. An invalid descriptor when no address connects.
TDescriptor ConnectTcp(const std::string& host, uint16_t port, int timeoutMs, int ioTimeoutSeconds,
                       TNetFailure& failure);

// Connects, as ConnectTcp does, to the address of the peer of the
// connected socket, at another port.
TDescriptor ConnectToPeer(int connected, uint16_t port, int timeoutMs, int ioTimeoutSeconds, TNetFailure& failure);

// Reads what has arrived, at most size bytes, waiting at most the socket's
// timeout for the first: the bytes read, 0 when the peer has closed, -1 when
// the read failed or timed out.
int64_t ReceiveSome(int socket, char* buffer, size_t size, TNetFailure& failure);

// Writes all size bytes (a peer that went away raises no signal); false
// when a write failed or timed out.
bool SendAll(int socket, const char* data, size_t size, TNetFailure& failure);

// Ends both directions: a read or write blocked on the socket in another
// thread returns at once, and every later one fails.
void ShutdownSocket(int socket);

}  // namespace platform
