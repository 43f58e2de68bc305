// The real servers of the update client's end-to-end tests, each a process
// of its own on 127.0.0.1 at a free port, started by the test and ended when
// the object goes away:
//
// - FtpServer: pyftpdlib (Debian's, run with /usr/bin/python3) through our
//   script ftp_server.py, in a scratch root that is the account's login
//   directory and holds "download/"; every command it receives is logged.
// - InfoServer: the reference update-info-server with a fixed reply, sent
//   at once, trickled or repeated without end.
//
// A server that does not come up fails the test at once with what it wrote.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace app_testing {

// A server process: started with argv, ready once it has printed its
// "listening on 127.0.0.1:PORT" line; SIGTERM and a wait when it goes.
class ServerProcess {
 public:
  // output: the file that takes the process's standard error.
  ServerProcess(const std::vector<std::string>& argv, const std::string& output);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  uint16_t Port() const { return port_; }
  // Whether the process still runs (a server asked to drop out ends itself).
  bool Running();

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  uint16_t port_ = 0;
  bool ended_ = false;
};

struct FtpServerOptions {
  bool refuseRestart = false;  // REST answered 502
  int64_t dropAfter = -1;      // the server ends after this many bytes of a download
  int64_t stallAfter = -1;     // a download stands still after this many bytes
  int64_t abortAfter = -1;     // a download ends with a lone 426 after this many bytes
  int bannerLength = 0;        // the greeting's length when above 0
  std::string masquerade;      // the address the 227 reply names
  bool ignoreRestart = false;  // REST answered 350, yet the whole file sent
  bool refuseSize = false;     // SIZE answered 502
  bool silentGreeting = false;   // never greets
  bool endlessGreeting = false;  // a multi-line greeting without end
  bool endlessListing = false;   // NLST sends names without end
  bool fakeAuth = false;         // AUTH answered 234, then clear text all the same
  // PEM files: with both, pyftpdlib's TLS_FTPHandler, TLS required.
  std::string tlsCert;
  std::string tlsKey;
  std::string user;      // the account's name when not empty
  std::string password;  // the account's password when not empty
};

// The options of a server with one fault, by the name the tests' tables
// give it: "refuses REST", "ignores REST", "no SIZE", "silent greeting",
// "endless greeting", "endless listing", "stall" and "drop" (after 128 KB of
// a download). Any other name asks for no fault.
FtpServerOptions WithFault(const std::string& fault);

class FtpServer {
 public:
  explicit FtpServer(const FtpServerOptions& options = {});

  uint16_t Port() const { return process_->Port(); }
  bool Running() { return process_->Running(); }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }
  // The login directory, where uploads land (OS path).
  std::string LoginDir() const { return root_.Path(); }
  // Its "download" folder, where the archives lie (OS path).
  std::string DownloadDir() const { return root_ / "download"; }
  // Places an archive (or any file) into "download/".
  void PutArchive(const std::string& name, const std::string& bytes) const;
  // The commands received so far, in order, one per entry ("PASS ****").
  std::vector<std::string> Commands() const;
  // The [ftp] section of update.ini that points the updater here.
  std::string IniSection(const std::string& password) const;
  std::string IniSection() const { return IniSection(password_); }

 private:
  testing_support::ScratchDir root_;
  testing_support::ScratchDir work_;  // log and output, outside what the server serves
  std::string user_ = "updater";
  std::string password_ = "pw;3,x";
  std::unique_ptr<ServerProcess> process_;
};

struct InfoServerOptions {
  int paceMs = 0;       // one byte of the reply every paceMs when above 0
  bool repeat = false;  // the reply again and again, without end
  // PEM files: with both, every connection is TLS.
  std::string tlsCert;
  std::string tlsKey;
};

class InfoServer {
 public:
  explicit InfoServer(const std::string& reply, const InfoServerOptions& options = {});

  uint16_t Port() const { return process_->Port(); }
  // Every request received so far, the bytes one after the other.
  std::string Requests() const;
  // The [info] section of update.ini that points the updater here.
  std::string IniSection() const;

 private:
  testing_support::ScratchDir work_;
  std::unique_ptr<ServerProcess> process_;
};

// A port on 127.0.0.1 that refuses connections: bound, never listening,
// kept while the object lives so that nobody else takes it.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  uint16_t Port() const { return port_; }

 protected:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A port on 127.0.0.1 that takes connections (the system completes them)
// and never answers.
class SilentPort : public ClosedPort {
 public:
  SilentPort();
};

}  // namespace app_testing
