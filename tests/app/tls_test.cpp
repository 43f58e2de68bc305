// FTP over TLS and the update-information exchange over TLS. The real
// `update` program runs whole updates against pyftpdlib's TLS_FTPHandler,
// vsftpd and the reference update-info-server, with a CA and server
// certificates made for the test; the FTP client alone shows that a stop
// and the read timeout still work inside TLS.
#include <QtTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "ftp/client.h"
#include "tests/app/servers.h"
#include "tests/app/tls_servers.h"
#include "tests/app/update_run.h"
#include "tests/support/sample_data.h"

using namespace app;
using namespace app_testing;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

constexpr size_t kPartialBytes = 150000;

// Bytes no other test on this machine sends: the capture may see theirs.
uint64_t FreshSeed() { return std::random_device()() * 0x100000000ULL + std::random_device()(); }

// The server options of a certificate by the table's name: "" is clear
// text, "fake AUTH" a clear-text server that answers AUTH TLS with 234.
FtpServerOptions FtpWith(const TestCertificates& certificates, const std::string& certificate) {
  FtpServerOptions options;
  options.fakeAuth = certificate == "fake AUTH";
  if (!certificate.empty() && !options.fakeAuth) {
    options.tlsCert = certificates.Cert(certificate);
    options.tlsKey = certificates.Key(certificate);
  }
  return options;
}

InfoServerOptions InfoWith(const TestCertificates& certificates, const std::string& certificate) {
  InfoServerOptions options;
  if (!certificate.empty()) {
    options.tlsCert = certificates.Cert(certificate);
    options.tlsKey = certificates.Key(certificate);
  }
  return options;
}

// The TLS settings of a section, with a short read timeout: a server that
// never answers the handshake fails the run in 5 seconds, not 60.
std::string TlsLines(const std::string& mode, const std::string& caFile, const std::string& name = "") {
  if (mode.empty()) return "";
  return "tls=" + mode + "\nca_file=" + caFile + "\n" + (name.empty() ? "" : "tls_name=" + name + "\n") +
         "timeout=5\n";
}

// The commands before USER on a server that requires TLS: AUTH first, then
// the protection, and only then the login.
bool LoginInsideTls(const std::vector<std::string>& commands) {
  return commands.size() > 4 && commands[0] == "AUTH TLS" && commands[1] == "PBSZ 0" && commands[2] == "PROT P" &&
         commands[3] == "USER updater";
}

// Runs a download on the client in a thread of its own; the result is the
// exception's text ("" when it ended well) and its kind.
struct BackgroundDownload {
  BackgroundDownload(ftp::TFtpClient& client, const std::string& name) {
    thread = std::thread([this, &client, name] {
      try {
        client.Download(name, target);
      } catch (const ftp::EFtpStopped& error) {
        result = std::string("stopped: ") + error.what();
      } catch (const std::exception& error) {
        result = std::string("failed: ") + error.what();
      }
      done = true;
    });
  }
  ~BackgroundDownload() { thread.join(); }

  struct Target : ftp::DownloadTarget {
    std::atomic<size_t> written{0};
    int64_t Length() override { return 0; }
    void Discard() override {}
    void Write(const char*, size_t size) override { written += size; }
  } target;
  std::string result;
  std::atomic<bool> done{false};
  std::thread thread;
};

}  // namespace

class TlsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { certificates_ = std::make_unique<TestCertificates>(); }

  // One update per row, interactive. ftpCert and infoCert name the servers'
  // certificates ("" for clear text); ftpTls and infoTls are the settings'
  // tls values ("" leaves them out). reason is what standard error must say
  // of a failure, "" for a whole update.
  void WholeUpdate_data() {
    QTest::addColumn<QString>("ftpCert");
    QTest::addColumn<QString>("ftpTls");
    QTest::addColumn<QString>("tlsName");
    QTest::addColumn<QString>("infoCert");
    QTest::addColumn<QString>("infoTls");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("reason");
    QTest::newRow("trusted certificate, the IP address checked") << "good" << "required" << "" << "" << "" << false
                                                                 << "";
    QTest::newRow("trusted certificate, a DNS name checked") << "good" << "required" << "files.test" << "" << ""
                                                             << false << "";
    QTest::newRow("unknown CA") << "stranger" << "required" << "" << "" << "" << false
                                << "certificate not trusted: unable to get local issuer certificate";
    QTest::newRow("wrong name: 127.0.0.1 only as a DNS name")
        << "wrong-name" << "required" << "" << "" << "" << false
        << "name mismatch: the certificate does not carry the IP address 127.0.0.1";
    QTest::newRow("wrong DNS name") << "good" << "required" << "other.test" << "" << "" << false
                                    << "name mismatch: the certificate does not carry the name other.test";
    QTest::newRow("expired certificate") << "expired" << "required" << "" << "" << "" << false
                                         << "certificate not trusted: certificate has expired";
    QTest::newRow("server without AUTH TLS") << "" << "required" << "" << "" << "" << false
                                             << "answered AUTH TLS with 500";
    QTest::newRow("plain-text server behind a 234") << "fake AUTH" << "required" << "" << "" << "" << false
                                                    << "the TLS handshake with the file server 127.0.0.1 failed: no answer within the read timeout";
    QTest::newRow("misspelt tls value") << "good" << "Required" << "" << "" << "" << false
                                        << "[ftp] tls=\"Required\" is neither off nor required";
    QTest::newRow("resume over TLS") << "good" << "required" << "" << "" << "" << true << "";
    QTest::newRow("exchange over TLS with the reference server") << "good" << "required" << "" << "good"
                                                                 << "required" << false << "";
    QTest::newRow("exchange: unknown CA") << "good" << "required" << "" << "stranger" << "required" << false
                                          << "certificate not trusted";
    QTest::newRow("exchange: wrong name") << "good" << "required" << "" << "wrong-name" << "required" << false
                                          << "name mismatch";
    QTest::newRow("exchange: plain-text server") << "good" << "required" << "" << "" << "required" << false
                                                 << "the update-information exchange with 127.0.0.1";
    QTest::newRow("exchange: misspelt tls value") << "good" << "required" << "" << "good" << "on" << false
                                                  << "[info] tls=\"on\" is neither off nor required";
  }

  void WholeUpdate() {
    QFETCH(QString, ftpCert);
    QFETCH(QString, ftpTls);
    QFETCH(QString, tlsName);
    QFETCH(QString, infoCert);
    QFETCH(QString, infoTls);
    QFETCH(bool, partial);
    QFETCH(QString, reason);
    FtpServer ftp(FtpWith(*certificates_, ftpCert.toStdString()));
    InfoServer info("a.zip\r\n", InfoWith(*certificates_, infoCert.toStdString()));
    std::string bytes = testing_support::SampleNoise(400000, 21);
    std::string archive = Zipped({{"a.bin", bytes}});
    ftp.PutArchive("a.zip", archive);
    Installation at;
    at.Velmora(3, "up.bin");
    std::string upload = testing_support::SampleNoise(200000, 22);
    WriteFile(at.install.Path("up.bin"), upload);
    // The file server's CA by a path relative to the installation, the
    // exchange's by an absolute one.
    std::filesystem::copy_file(certificates_->Ca(), at.install.Path("ca.pem"));
    at.UpdateIni(info.IniSection() + TlsLines(infoTls.toStdString(), certificates_->Ca()) + ftp.IniSection() +
                 TlsLines(ftpTls.toStdString(), "ca.pem", tlsName.toStdString()));
    if (partial) WriteFile(at.install.Path("updatefile/a.zip"), archive.substr(0, kPartialBytes));

    Run run = RunUpdate(at, "1");
    VERIFY_RUN(run);
    std::vector<std::string> commands = ftp.Commands();
    if (reason.isEmpty()) {
      QCOMPARE(run.boxes, QStringList{kUpdated});
      QVERIFY(at.install.Read("a.bin") == bytes);
      QVERIFY(ReadFile(ftp.LoginDir() + "/up.bin") == upload);
      QVERIFY2(LoginInsideTls(commands), run.output.c_str());
      QCOMPARE(Has(commands, "REST " + std::to_string(kPartialBytes)), partial);
      QCOMPARE(info.Requests(), Gbk("VELMORA-UPDATE-01\r\n第一行\r\n第二行\r\n"));
      return;
    }
    QVERIFY2(run.output.find(reason.toStdString()) != std::string::npos, run.output.c_str());
    QCOMPARE(run.boxes, QStringList{infoTls.isEmpty() ? kFileServerFailed : kInfoFailed});
    QVERIFY(!Exists(at.install.Path("a.bin")));
    // Neither the login nor anything after it went to the server.
    QVERIFY(!Has(commands, "USER updater"));
    if (ftpTls == "Required") QCOMPARE(commands, std::vector<std::string>{});
    if (!infoTls.isEmpty()) QCOMPARE(info.Requests().find("VELMORA"), std::string::npos);
  }

  // A capture of the loopback traffic during an update over TLS holds the
  // control connection's clear "AUTH TLS", and neither the user name, the
  // password nor a byte sequence of the uploaded file or of the archive.
  // Other tests may run on the loopback meanwhile, so everything looked
  // for is made fresh for this run.
  void NothingSecretInClearText() {
    if (std::string missing = RootToolMissing("/usr/bin/tcpdump"); !missing.empty()) QSKIP(missing.c_str());
    uint64_t seed = FreshSeed();
    FtpServerOptions options = FtpWith(*certificates_, "good");
    options.user = "user-" + std::to_string(seed);
    options.password = "secret-" + std::to_string(seed);
    FtpServer ftp(options);
    InfoServer info("a.zip\r\n");
    std::string bytes = testing_support::SampleNoise(300000, seed);
    ftp.PutArchive("a.zip", Zipped({{"a.bin", bytes}}));
    Installation at;
    at.Velmora(3, "up.bin");
    std::string upload = testing_support::SampleNoise(300000, seed + 1);
    WriteFile(at.install.Path("up.bin"), upload);
    at.UpdateIni(info.IniSection() + ftp.IniSection() + TlsLines("required", certificates_->Ca()));

    LoopbackCapture capture;
    Run run = RunUpdate(at, "0");
    std::string captured = capture.Finish();
    VERIFY_RUN(run);
    QVERIFY(ReadFile(ftp.LoginDir() + "/up.bin") == upload);
    QVERIFY(at.install.Read("a.bin") == bytes);
    QVERIFY2(captured.find("AUTH TLS\r\n") != std::string::npos, "the capture did not see the connection");
    QVERIFY(captured.find(options.password) == std::string::npos);
    QVERIFY(captured.find(options.user) == std::string::npos);
    for (size_t at_ = 0; at_ + 64 <= upload.size(); at_ += 50000) {
      QVERIFY2(captured.find(upload.substr(at_, 64)) == std::string::npos, "uploaded bytes crossed in clear text");
      QVERIFY2(captured.find(bytes.substr(at_, 64)) == std::string::npos, "downloaded bytes crossed in clear text");
    }
  }

  // vsftpd with ssl_enable=YES: every data connection must resume the
  // control connection's TLS session, or vsftpd refuses it; with TLS 1.3
  // each ticket serves once, so three data connections in a row show that
  // the client keeps a fresh one. A partial archive is continued.
  void Vsftpd() {
    if (std::string missing = RootToolMissing("/usr/sbin/vsftpd"); !missing.empty()) QSKIP(missing.c_str());
    VsftpdServer ftp(certificates_->Cert("good"), certificates_->Key("good"));
    InfoServer info("a.zip\r\nb.zip\r\n");
    std::string bytes = testing_support::SampleNoise(600000, 23);
    std::string archive = Zipped({{"a.bin", bytes}});
    ftp.PutArchive("a.zip", archive);
    std::string more = testing_support::SampleNoise(100000, 25);
    ftp.PutArchive("b.zip", Zipped({{"b.bin", more}}));
    Installation at;
    at.Velmora(2);
    at.UpdateIni(info.IniSection() + "[ftp]\nport=" + std::to_string(ftp.Port()) + "\nuser=anonymous\npassword=x\n" +
                 TlsLines("required", certificates_->Ca()));
    WriteFile(at.install.Path("updatefile/a.zip"), archive.substr(0, kPartialBytes));

    Run run = RunUpdate(at, "1");
    VERIFY_RUN(run);
    QVERIFY2(run.boxes == QStringList{kUpdated}, run.output.c_str());
    QVERIFY(at.install.Read("a.bin") == bytes);
    QVERIFY(at.install.Read("b.bin") == more);
    std::string log = ftp.Log();
    QVERIFY2(log.find("\"AUTH TLS\"") != std::string::npos, log.c_str());
    QVERIFY2(log.find("\"REST " + std::to_string(kPartialBytes) + "\"") != std::string::npos, log.c_str());
    QVERIFY2(log.find("OK DOWNLOAD") != std::string::npos, log.c_str());
  }

  // Inside TLS a stop from another thread still breaks a blocked read at
  // once (it only shuts the socket down), and a server that stands still
  // still ends the download after the read timeout.
  void BlockedReads_data() {
    QTest::addColumn<bool>("stop");
    QTest::newRow("stopped from another thread") << true;
    QTest::newRow("read timeout") << false;
  }

  void BlockedReads() {
    QFETCH(bool, stop);
    FtpServerOptions options = FtpWith(*certificates_, "good");
    options.stallAfter = 128 * 1024;
    FtpServer ftp(options);
    ftp.PutArchive("a.zip", testing_support::SampleNoise(1024 * 1024, 24));
    ftp::TFtpClient client;
    client.Connect({"127.0.0.1", ftp.Port(), ftp.User(), ftp.Password(), stop ? 0 : 1,
                    tls::TlsPolicy{true, certificates_->Ca(), "127.0.0.1"}},
                   {});
    client.ChangeDir("/download/");
    Watchdog watchdog("a blocked read inside TLS", 30);
    BackgroundDownload download(client, "a.zip");
    QTRY_VERIFY_WITH_TIMEOUT(download.target.written >= 128 * 1024 || download.done, 20000);
    if (stop) client.Shutdown();
    QTRY_VERIFY_WITH_TIMEOUT(download.done, 20000);
    QVERIFY2(download.result.starts_with(stop ? "stopped: " : "failed: the data connection moved no byte for 1"),
             download.result.c_str());
  }

 private:
  std::unique_ptr<TestCertificates> certificates_;
};

QTEST_MAIN(TlsTest)
#include "tls_test.moc"
