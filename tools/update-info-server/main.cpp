// update-info-server: the reference update-information server, for the tests
// and the demo.
//
//   update-info-server --port N --reply FILE [--log FILE] [--pace MS] [--repeat yes]
//                      [--tls-cert FILE --tls-key FILE]
//
// Listens on 127.0.0.1:N (N = 0 takes a free port) and prints one line,
// "update-info-server: listening on 127.0.0.1:PORT", once it accepts
// connections. Each connection, one at a time, is answered with the bytes of
// FILE (read again for every connection) and closed; the bytes of each
// request are appended to the log. Ends cleanly on SIGTERM or SIGINT.
//
// Two ways to play a bad server, for the client's tests: --pace MS sends the
// reply one byte every MS milliseconds, and --repeat yes sends it again and
// again, without end, until the client goes away.
//
// With --tls-cert and --tls-key (PEM: the certificate chain, the private
// key) every connection is TLS (1.2 or later) from its first byte; a client
// whose handshake fails gets nothing.
//
// The exchange has no framing: a request is whatever the client has sent
// when it has been quiet for kRequestQuiet (or when it closes its side).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "server_tls.h"

namespace {

using info_server::ClientConnection;

constexpr int kRequestQuiet = 200;          // ms without bytes that end a request
constexpr int kRequestLimit = 10000;        // ms a client may take to send its request
constexpr int kDrainLimit = 2000;           // ms to wait for the client's close after the reply
constexpr size_t kMaxRequest = 1024 * 1024;  // a request beyond this is cut off
constexpr int kBacklog = 16;

volatile sig_atomic_t stopping = 0;

void OnSignal(int) { stopping = 1; }

struct Options {
  int port = -1;
  std::string replyFile;
  std::string logFile;
  int paceMs = 0;
  bool repeat = false;
  std::string tlsCert;
  std::string tlsKey;
};

const char kUsage[] =
    "usage: update-info-server --port N --reply FILE [--log FILE] [--pace MS] [--repeat yes]\n"
    "                          [--tls-cert FILE --tls-key FILE]\n";

// A number from 0 to high; -1 for anything else.
long Number(const std::string& value, long high) {
  char* end = nullptr;
  long number = std::strtol(value.c_str(), &end, 10);
  return value.empty() || *end != '\0' || number < 0 || number > high ? -1 : number;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    std::string value = argv[i + 1];
    if (name == "--port") {
      options.port = static_cast<int>(Number(value, 65535));
      if (options.port < 0) return false;
    } else if (name == "--pace") {
      options.paceMs = static_cast<int>(Number(value, 60000));
      if (options.paceMs < 0) return false;
    } else if (name == "--repeat") {
      if (value != "yes") return false;
      options.repeat = true;
    } else if (name == "--reply") {
      options.replyFile = value;
    } else if (name == "--log") {
      options.logFile = value;
    } else if (name == "--tls-cert") {
      options.tlsCert = value;
    } else if (name == "--tls-key") {
      options.tlsKey = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && options.port >= 0 && !options.replyFile.empty() &&
         options.tlsCert.empty() == options.tlsKey.empty();
}

void SetUpSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked poll returns with EINTR
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int Listen(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, kBacklog) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// Waits up to timeout ms for fd to become readable; false on a timeout or a
// signal.
bool Readable(int fd, int timeout) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, timeout) > 0;
}

std::string ReadRequest(ClientConnection& client) {
  std::string request;
  char buffer[4096];
  int waited = 0;
  while (!stopping && request.size() < kMaxRequest) {
    if (!client.Pending() && !Readable(client.Fd(), kRequestQuiet)) {
      waited += kRequestQuiet;
      if (!request.empty() || waited >= kRequestLimit) break;
      continue;
    }
    ssize_t got = client.Receive(buffer, sizeof buffer);
    if (got <= 0) break;  // the client closed its side, or the connection broke
    request.append(buffer, static_cast<size_t>(got));
  }
  return request;
}

// False when the client went away (or the server is ending).
bool SendAll(ClientConnection& client, const char* bytes, size_t size) {
  size_t sent = 0;
  while (sent < size && !stopping) {
    ssize_t n = client.Send(bytes + sent, size - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // nothing more to tell it
    sent += static_cast<size_t>(n);
  }
  return sent == size;
}

// The reply once, or paced, or again and again, as the options say.
void SendReply(ClientConnection& client, const std::string& reply, const Options& options) {
  do {
    if (options.paceMs == 0) {
      if (!SendAll(client, reply.data(), reply.size())) return;
      continue;
    }
    for (char byte : reply) {
      if (!SendAll(client, &byte, 1)) return;
      ::poll(nullptr, 0, options.paceMs);
    }
  } while (options.repeat && !stopping && !reply.empty());
}

std::string ReadWhole(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  ok = static_cast<bool>(in) || in.eof();
  return content.str();
}

// Answers one connection: the request, the reply, then a close that lets the
// reply arrive (the client's end is drained rather than reset).
void Serve(int fd, SSL_CTX* tls, const Options& options) {
  // The handshake may take as long as a request, no longer.
  timeval limit{kRequestLimit / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ClientConnection client(fd, tls);
  if (!client.Accept()) {
    ::close(fd);
    return;
  }
  std::string request = ReadRequest(client);
  if (!options.logFile.empty()) {
    std::ofstream log(options.logFile, std::ios::binary | std::ios::app);
    log << request;
  }
  bool ok = false;
  std::string reply = ReadWhole(options.replyFile, ok);
  if (!ok) std::fprintf(stderr, "update-info-server: cannot read %s\n", options.replyFile.c_str());
  SendReply(client, reply, options);
  client.EndOutput();
  ::shutdown(fd, SHUT_WR);
  char buffer[4096];
  while (!stopping && Readable(fd, kDrainLimit) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  SetUpSignals();
  SSL_CTX* tls = nullptr;
  if (!options.tlsCert.empty()) {
    std::string error;
    tls = info_server::MakeServerContext(options.tlsCert, options.tlsKey, error);
    if (tls == nullptr) {
      std::fprintf(stderr, "update-info-server: cannot use %s and %s: %s\n", options.tlsCert.c_str(),
                   options.tlsKey.c_str(), error.c_str());
      return 1;
    }
  }
  int listener = Listen(options.port);
  if (listener < 0) {
    std::fprintf(stderr, "update-info-server: cannot listen on 127.0.0.1:%d: %s\n", options.port,
                 std::strerror(errno));
    return 1;
  }
  std::printf("update-info-server: listening on 127.0.0.1:%d\n", BoundPort(listener));
  std::fflush(stdout);
  while (!stopping) {
    if (!Readable(listener, -1)) continue;  // a signal: the loop condition decides
    int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) Serve(client, tls, options);
  }
  ::close(listener);
  SSL_CTX_free(tls);
  return 0;
}
