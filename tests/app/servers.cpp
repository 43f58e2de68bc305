/*
 * Starts the test servers as child processes and finds the port each one reports. ServerProcess
 * spawns argv with its standard output on a pipe, its standard error in a file and its standard
 * input from /dev/null. It then waits up to kStartLimitMs for a first output line that carries the
 * listening marker, and parses the port from that line. FtpServer and InfoServer turn their
 * options into command-line flags, keep their logs in a scratch work directory and read those logs
 * back on request. ClosedPort binds a free loopback port without listening on it, and SilentPort
 * also listens on that port without ever accepting.
 */
#include "tests/app/servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "tests/support/ini_sections.h"

// posix_spawn is given environ, so each server inherits the test's environment.
extern char** environ;

namespace app_testing {

using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// How long a server may take to come up: pyftpdlib starts in well under a
// second; this only bounds a server that never does.
constexpr int kStartLimitMs = 20000;
// The port's digits follow this marker directly.
constexpr char kListeningOn[] = "listening on 127.0.0.1:";

[[noreturn]] void Fail(const std::string& what) {
  // Written out as well, so that the reason shows however the test reports
  // the exception.
  std::fprintf(stderr, "test servers: %s\n", what.c_str());
  throw std::runtime_error(what);
}

// The error_code overload of exists does not throw. A missing or unreadable path yields an empty
// string.
std::string ReadIfThere(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error) ? ReadFile(path) : std::string();
}

// Reads the first line of the process's standard output.
std::string FirstLine(int fd) {
  std::string line;
  // One deadline covers every read, so the total wait stays within kStartLimitMs, however many
  // chunks arrive.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{fd, POLLIN, 0};
    // The loop stops on a timeout or a poll error. The partial text is then returned, and the
    // caller's search for the marker fails.
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A result of 0 is end of file, meaning the server exited or closed its output before printing
    // a full line.
    if (got <= 0) break;
    line.append(buffer, static_cast<size_t>(got));
  }
  return line.substr(0, line.find('\n'));
}

// After a bind to port 0, getsockname reports the port the kernel chose. It is converted from
// network byte order.
uint16_t PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

}  // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& argv, const std::string& output) {
  int pipe[2];
  // O_CLOEXEC keeps both ends of the pipe out of the child. The child still gets the write end as
  // its standard output, because dup2 clears that flag on the new descriptor.
  if (::pipe2(pipe, O_CLOEXEC) != 0) Fail("no pipe for " + argv[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  // Standard error is truncated into the output file, so a failure message shows only this run's
  // output.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // argv[0] is used as a path and is not looked up on PATH.
  int error = ::posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  stdout_ = pipe[0];
  if (error != 0) {
    ::close(stdout_);
    Fail("cannot start " + argv[0] + ": " + std::strerror(error));
  }
  std::string line = FirstLine(stdout_);
  size_t at = line.find(kListeningOn);
  // Without the marker, the child is killed and reaped. The failure then carries both the line and
  // the stderr file.
  if (at == std::string::npos) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(stdout_);
    Fail(argv[0] + " did not come up; it said: " + line + "\n" + ReadIfThere(output));
  }
  port_ = static_cast<uint16_t>(std::stoi(line.substr(at + std::strlen(kListeningOn))));
}

// SIGTERM is sent only to a process still running. One that ended was already reaped by Running.
ServerProcess::~ServerProcess() {
  if (Running()) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(stdout_);
}

bool ServerProcess::Running() {
  // ended_ latches, because once waitpid has reaped the child, that pid can no longer be waited
  // on.
  if (!ended_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

// The names are matched exactly. "stall" and "drop" take effect after 128 * 1024 = 131072 bytes.
FtpServerOptions WithFault(const std::string& fault) {
  constexpr int64_t kFaultAfter = 128 * 1024;
  FtpServerOptions options;
  options.refuseRestart = fault == "refuses REST";
  options.ignoreRestart = fault == "ignores REST";
  options.refuseSize = fault == "no SIZE";
  options.silentGreeting = fault == "silent greeting";
  options.endlessGreeting = fault == "endless greeting";
  options.endlessListing = fault == "endless listing";
  if (fault == "stall") options.stallAfter = kFaultAfter;
  if (fault == "drop") options.dropAfter = kFaultAfter;
  return options;
}

FtpServer::FtpServer(const FtpServerOptions& options) {
  // Empty options keep the defaults, user "updater" and the header's password.
  if (!options.user.empty()) user_ = options.user;
  if (!options.password.empty()) password_ = options.password;
  // download/ is made before the server starts, so it exists as soon as the server serves the
  // root.
  std::filesystem::create_directory(DownloadDir());
  std::vector<std::string> argv{"/usr/bin/python3", FTP_SERVER_SCRIPT, "--root", root_.Path(), "--user", user_,
                                "--password", password_, "--log", work_ / "commands.log"};
  if (options.refuseRestart) argv.push_back("--no-rest");
  // A negative byte count leaves the fault off. A value of 0 is passed on.
  if (options.dropAfter >= 0) argv.insert(argv.end(), {"--drop-after", std::to_string(options.dropAfter)});
  if (options.stallAfter >= 0) argv.insert(argv.end(), {"--stall-after", std::to_string(options.stallAfter)});
  if (options.abortAfter >= 0) argv.insert(argv.end(), {"--abort-after", std::to_string(options.abortAfter)});
  if (options.bannerLength > 0) argv.insert(argv.end(), {"--banner-length", std::to_string(options.bannerLength)});
  if (!options.masquerade.empty()) argv.insert(argv.end(), {"--masquerade", options.masquerade});
  if (!options.tlsCert.empty()) argv.insert(argv.end(), {"--tls-cert", options.tlsCert, "--tls-key", options.tlsKey});
  // Each option that is true adds its flag, in the order of this table.
  const std::pair<bool, const char*> faults[] = {{options.ignoreRestart, "--rest-ignored"},
                                                 {options.refuseSize, "--no-size"},
                                                 {options.silentGreeting, "--silent-greeting"},
                                                 {options.endlessGreeting, "--endless-greeting"},
                                                 {options.endlessListing, "--endless-listing"},
                                                 {options.fakeAuth, "--fake-auth"}};
  for (const auto& [asked, flag] : faults)
    if (asked) argv.push_back(flag);
  // The constructor returns only once the server is listening. Otherwise ServerProcess throws.
  process_ = std::make_unique<ServerProcess>(argv, work_ / "output.txt");
}

void FtpServer::PutArchive(const std::string& name, const std::string& bytes) const {
  WriteFile(DownloadDir() + "/" + name, bytes);
}

std::vector<std::string> FtpServer::Commands() const {
  std::vector<std::string> commands;
  std::istringstream log(ReadIfThere(work_ / "commands.log"));
  for (std::string line; std::getline(log, line);) commands.push_back(line);
  return commands;
}

std::string FtpServer::IniSection(const std::string& password) const {
  // The password holds ";" and ",", so it goes in quotes (Qt's INI rules).
  return testing_support::IniSection("ftp", {{"host", "127.0.0.1"},
                            {"port", std::to_string(Port())},
                            {"user", user_},
                            {"password", "\"" + password + "\""}});
}

InfoServer::InfoServer(const std::string& reply, const InfoServerOptions& options) {
  WriteFile(work_ / "reply", reply);
  // "--port 0" lets the server take a free port, which it then announces in its listening line.
  std::vector<std::string> argv{INFO_SERVER_EXE, "--port", "0", "--reply", work_ / "reply", "--log", work_ / "requests"};
  if (options.paceMs > 0) argv.insert(argv.end(), {"--pace", std::to_string(options.paceMs)});
  if (options.repeat) argv.insert(argv.end(), {"--repeat", "yes"});
  if (!options.tlsCert.empty()) argv.insert(argv.end(), {"--tls-cert", options.tlsCert, "--tls-key", options.tlsKey});
  process_ = std::make_unique<ServerProcess>(argv, work_ / "output.txt");
}

std::string InfoServer::Requests() const { return ReadIfThere(work_ / "requests"); }

std::string InfoServer::IniSection() const {
  return testing_support::IniSection("info", {{"host", "127.0.0.1"}, {"port", std::to_string(Port())}});
}

ClosedPort::ClosedPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // sin_port stays 0, so bind picks a free port.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // When socket fails, short-circuiting skips the bind, and the failure reports errno from socket.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    Fail(std::string("cannot bind a port on 127.0.0.1: ") + std::strerror(errno));
  port_ = PortOf(fd_);
}

ClosedPort::~ClosedPort() { ::close(fd_); }

SilentPort::SilentPort() {
  // The backlog of 16 lets the kernel complete up to that many connections that are never
  // accepted.
  if (::listen(fd_, 16) != 0) Fail(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
}

}  // namespace app_testing
