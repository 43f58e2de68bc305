/*
 * Starts the external tools the TLS tests rely on and ties their files to the lifetime of their
 * objects. Certificates come from a Python script run once into a scratch folder. vsftpd runs
 * through a wrapper script under ServerProcess. tcpdump is spawned directly with posix_spawn.
 * LoopbackCapture's constructor returns only once tcpdump reports that it listens, and Finish or
 * the destructor stops tcpdump before the capture file is read.
 */
#include "tests/app/tls_servers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support/run_command.h"

// environ is declared so that posix_spawn hands tcpdump the test's own environment.
extern char** environ;

namespace app_testing {

using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// How long tcpdump may take to start listening.
constexpr auto kCaptureStartLimit = std::chrono::seconds(20);

// The helper scripts are looked up in the folder of the file that FTP_SERVER_SCRIPT names.
std::string ScriptDir() { return std::filesystem::path(FTP_SERVER_SCRIPT).parent_path(); }

}  // namespace

TestCertificates::TestCertificates() {
  testing_support::CommandResult made =
      testing_support::RunCommand("/usr/bin/python3 " + ScriptDir() + "/make_certificates.py " + dir_.Path());
  // The script's output goes into the exception, so a failure in initTestCase shows its reason.
  if (made.exitCode != 0) throw std::runtime_error("make_certificates.py failed: " + made.output);
}

// Existence is checked before privileges, so a missing tool gets the install hint even when
// running as root.
std::string RootToolMissing(const std::string& tool) {
  if (!std::filesystem::exists(tool)) return tool + " is not installed (scripts/setup installs it)";
  if (::geteuid() != 0) return tool + " needs root here (CI runs the tests as root)";
  return {};
}

VsftpdServer::VsftpdServer(const std::string& certFile, const std::string& keyFile) {
  // vsftpd's unprivileged account must reach the served files.
  std::filesystem::create_directory(root_ / "download");
  ::chmod(root_.Path().c_str(), 0755);
  ::chmod((root_ / "download").c_str(), 0755);
  // The wrapper's output and vsftpd's log go to work_, apart from the served tree in root_.
  process_ = std::make_unique<ServerProcess>(
      std::vector<std::string>{"/usr/bin/python3", ScriptDir() + "/vsftpd_server.py", "--root", root_.Path(), "--work",
                               work_.Path(), "--tls-cert", certFile, "--tls-key", keyFile},
      work_ / "output.txt");
}

void VsftpdServer::PutArchive(const std::string& name, const std::string& bytes) const {
  std::string path = root_ / ("download/" + name);
  // The chmod after the write makes the archive readable to vsftpd's unprivileged account,
  // whatever mode the write left.
  WriteFile(path, bytes);
  ::chmod(path.c_str(), 0644);
}

std::string VsftpdServer::Log() const {
  std::string path = work_ / "vsftpd.log";
  // vsftpd.log exists only after vsftpd has written it; until then the result is an empty string.
  return std::filesystem::exists(path) ? ReadFile(path) : std::string();
}

LoopbackCapture::LoopbackCapture() {
  std::string file = work_ / "capture.pcap";
  std::string errors = work_ / "tcpdump.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // tcpdump's stderr goes to a file that the constructor polls for "listening on"; its stdout is
  // discarded.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // "-s 0" keeps packets whole, and "-U --immediate-mode" writes each packet at once, so the file
  // already holds the traffic when Finish stops tcpdump.
  std::vector<std::string> argv{"/usr/bin/tcpdump", "-i", "lo", "-s", "0", "-U", "--immediate-mode", "-w", file,
                                "tcp and host 127.0.0.1"};
  std::vector<char*> args;
  // The pointers in args point into argv's strings, so argv must outlive the spawn call.
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  int error = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start tcpdump");
  auto deadline = std::chrono::steady_clock::now() + kCaptureStartLimit;
  // The loop polls every 20 ms. It gives up after kCaptureStartLimit, or as soon as tcpdump has
  // exited, and reports tcpdump's stderr.
  while (ReadFile(errors).find("listening on") == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline || ::waitpid(pid_, nullptr, WNOHANG) == pid_)
      throw std::runtime_error("tcpdump did not start: " + ReadFile(errors));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

LoopbackCapture::~LoopbackCapture() { Finish(); }

// Setting pid_ to -1 after reaping means a later call, such as the destructor after an explicit
// Finish, neither signals nor waits again, yet still returns the file.
std::string LoopbackCapture::Finish() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::string file = work_ / "capture.pcap";
  return std::filesystem::exists(file) ? ReadFile(file) : std::string();
}

}  // namespace app_testing
