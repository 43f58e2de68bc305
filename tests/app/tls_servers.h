// What the TLS tests need beside the servers of servers.h:
//
// - TestCertificates: a CA and server certificates made for the test
//   (make_certificates.py) in a scratch folder: "good", "wrong-name",
//   "expired", "stranger" (a CA nobody trusts).
// - VsftpdServer: vsftpd with ssl_enable=YES and its default session reuse
//   rule, serving a scratch root read-only to the anonymous account, through
//   vsftpd_server.py. vsftpd needs root; Available() says why not.
// - LoopbackCapture: tcpdump on the loopback interface into a file, for
//   the proof that nothing secret crosses in clear text. Needs root too.
#pragma once

#include <memory>
#include <string>

#include "tests/app/servers.h"
#include "tests/support/scratch_dir.h"

namespace app_testing {

class TestCertificates {
 public:
  TestCertificates();
  std::string Ca() const { return dir_ / "ca.pem"; }
  std::string Cert(const std::string& stem) const { return dir_ / (stem + ".pem"); }
  std::string Key(const std::string& stem) const { return dir_ / (stem + ".key"); }

 private:
  testing_support::ScratchDir dir_;
};

// Empty when the test may run vsftpd or tcpdump, else why not.
std::string RootToolMissing(const std::string& tool);

class VsftpdServer {
 public:
  VsftpdServer(const std::string& certFile, const std::string& keyFile);
  uint16_t Port() const { return process_->Port(); }
  void PutArchive(const std::string& name, const std::string& bytes) const;
  // The protocol log: every command and reply, as vsftpd writes them.
  std::string Log() const;

 private:
  testing_support::ScratchDir root_;
  testing_support::ScratchDir work_;
  std::unique_ptr<ServerProcess> process_;
};

class LoopbackCapture {
 public:
  // Starts tcpdump on lo for TCP to or from 127.0.0.1, once it listens.
  LoopbackCapture();
  ~LoopbackCapture();
  // Ends the capture and returns every byte it took (pcap, payloads whole).
  std::string Finish();

 private:
  testing_support::ScratchDir work_;
  int pid_ = -1;
};

}  // namespace app_testing
