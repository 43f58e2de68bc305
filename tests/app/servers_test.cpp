// The test servers themselves, checked with independent clients (a plain
// socket, Python's ftplib), so that a fault in them is not taken for one of
// the updater's.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtTest>

#include "tests/app/servers.h"
#include "tests/support/run_command.h"

using namespace app_testing;

namespace {

// Connects to 127.0.0.1:port, sends request and reads until the server
// closes; "<refused>" when nothing listens.
std::string Exchange(uint16_t port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // When nothing listens, the socket is closed and the fixed marker "<refused>" is returned
  // instead of a reply, which is what ClosedPortRefuses checks for.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "<refused>";
  }
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  char buffer[1024];
  // Reads until recv returns 0 (the server closed) or an error, so the reply is only complete once
  // the server ends the connection; a server that never closes keeps this loop waiting.
  for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  return reply;
}

testing_support::CommandResult Python(const std::string& script) {
  // The script goes to python3 on standard input ("-") through a quoted here-document, so the
  // shell expands nothing inside it; a script line reading END_OF_PYTHON would end it early.
  return testing_support::RunCommand("/usr/bin/python3 - <<'END_OF_PYTHON'\n" + script + "\nEND_OF_PYTHON\n");
}

}  // namespace

// Each slot starts its own servers, so no state carries over between tests.
class ServersTest : public QObject {
  Q_OBJECT

 private slots:
  void InfoServerAnswersAndLogs() {
    InfoServer server("a.zip\r\nb.zip\r\n");
    QCOMPARE(Exchange(server.Port(), "TOKEN\r\nfirst\r\n"), std::string("a.zip\r\nb.zip\r\n"));
    // A second connection gets the same canned reply, whatever it sends.
    QCOMPARE(Exchange(server.Port(), "again\r\n"), std::string("a.zip\r\nb.zip\r\n"));
    // Requests() holds the bytes of every connection joined in arrival order, here the first
    // exchange followed by the second.
    QCOMPARE(server.Requests(), std::string("TOKEN\r\nfirst\r\nagain\r\n"));
  }

  // SIGTERM ends the reference server with exit code 0.
  void InfoServerEndsCleanlyOnSigterm() {
    testing_support::ScratchDir dir;
    testing_support::WriteFile(dir / "reply", "x");
    std::string out = testing_support::ShellQuote(dir / "out");
    // Starts the server on port 0 in the background, polls its output for "listening" up to 400
    // times at 0.05 s (about 20 s), then sends SIGTERM; the exit status of wait is the server's
    // own, which the last echo prints.
    testing_support::CommandResult result = testing_support::RunCommand(
        testing_support::ShellQuote(INFO_SERVER_EXE) + " --port 0 --reply " + testing_support::ShellQuote(dir / "reply") +
        " > " + out + " & pid=$!\nfor i in $(seq 400); do grep -q listening " + out +
        " && break; sleep 0.05; done\nkill -TERM $pid; wait $pid; echo \"exit $?\"");
    // Trimmed because echo adds a newline.
    QCOMPARE(QString::fromStdString(result.output).trimmed(), QString("exit 0"));
  }

  void ClosedPortRefuses() {
    ClosedPort port;
    QCOMPARE(Exchange(port.Port(), "x\r\n"), std::string("<refused>"));
  }

  void FtpServerServesTheAccount() {
    FtpServer server;
    server.PutArchive("a.zip", "archive bytes");
    // The script logs in, lists /download/ and uploads an empty file (from /dev/null) as up.txt.
    std::string script = "import ftplib\nf = ftplib.FTP()\nf.connect('127.0.0.1', " + std::to_string(server.Port()) +
                         ")\nf.login('" + server.User() + "', '" + server.Password() +
                         "')\nprint(f.nlst('/download/'))\nf.storbinary('STOR up.txt', open('/dev/null', 'rb'))\n";
    testing_support::CommandResult result = Python(script);
    QVERIFY2(result.exitCode == 0, result.output.c_str());
    QVERIFY2(result.output.find("a.zip") != std::string::npos, result.output.c_str());
    // The upload must land in the account's login directory.
    QVERIFY(QFile::exists(QString::fromStdString(server.LoginDir() + "/up.txt")));
    std::vector<std::string> commands = server.Commands();
    // At least USER, PASS and one later command; only the first two are checked exactly.
    QVERIFY(commands.size() >= 3);
    QCOMPARE(commands[0], "USER " + server.User());
    QCOMPARE(commands[1], std::string("PASS ****"));  // the password never reaches the log
  }

  void FtpServerDropsOut() {
    FtpServerOptions options;
    options.dropAfter = 0;
    FtpServer server(options);
    server.PutArchive("a.zip", std::string(100000, 'a'));
    std::string script = "import ftplib\nf = ftplib.FTP()\nf.connect('127.0.0.1', " + std::to_string(server.Port()) +
                         ")\nf.login('" + server.User() + "', '" + server.Password() +
                         "')\nf.retrbinary('RETR /download/a.zip', print)\n";
    // The script must fail, and the server must then stop; QTRY polls Running() for up to 10 s.
    QVERIFY(Python(script).exitCode != 0);
    QTRY_VERIFY_WITH_TIMEOUT(!server.Running(), 10000);
  }

  // The faults of the hostile servers, each seen by Python's own sockets
  // and ftplib: the script prints "ok" when the fault is as promised.
  void HostileFaults_data() {
    // Every script relies on PORT, INFO_PORT, USER, PASSWORD, ARCHIVE, ftplib and socket, which
    // HostileFaults defines in a header before it.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("script");
    const QString login = "f = ftplib.FTP()\nf.connect('127.0.0.1', PORT, timeout=20)\nf.login(USER, PASSWORD)\n";
    QTest::newRow("REST said 350, whole file sent")
        << "ignores REST"
        << login + "got = []\nf.retrbinary('RETR /download/a.zip', got.append, rest=5)\n"
                   "print('ok' if b''.join(got) == ARCHIVE else 'restarted')\n";
    QTest::newRow("SIZE refused")
        << "no SIZE"
        << login + "try:\n    print(f.size('/download/a.zip'))\nexcept ftplib.error_perm as e:\n"
                   "    print('ok' if str(e).startswith('502') else e)\n";
    QTest::newRow("greeting never sent")
        << "silent greeting"
        << "s = socket.create_connection(('127.0.0.1', PORT))\ns.settimeout(2)\ntry:\n    print(s.recv(1))\n"
           "except socket.timeout:\n    print('ok')\n";
    QTest::newRow("greeting without end")
        << "endless greeting"
        << "s = socket.create_connection(('127.0.0.1', PORT), timeout=20)\ndata = b''\n"
           "while len(data) < 4 << 20:\n    data += s.recv(65536)\n"
           "print('ok' if all(l.startswith(b'220-') for l in data.split(b'\\r\\n')[:-1]) else 'ended')\n";
    QTest::newRow("listing without end")
        << "endless listing"
        << login + "c = f.transfercmd('NLST')\nn = 0\nwhile n < 4 << 20:\n    d = c.recv(65536)\n"
                   "    if not d:\n        break\n    n += len(d)\nprint('ok' if n >= 4 << 20 else 'ended')\n";
    QTest::newRow("info reply repeated without end")
        << "info repeat"
        << "s = socket.create_connection(('127.0.0.1', INFO_PORT), timeout=20)\ns.sendall(b'T\\r\\n')\ndata = b''\n"
           "while len(data) < 4 << 20:\n    data += s.recv(65536)\n"
           "print('ok' if data[:(4 << 20) // 7 * 7] == b'a.zip\\r\\n' * ((4 << 20) // 7) else data[:40])\n";
    QTest::newRow("info reply trickled")
        << "info pace"
        << "s = socket.create_connection(('127.0.0.1', INFO_PORT), timeout=20)\ns.sendall(b'T\\r\\n')\n"
           "pieces = []\nwhile True:\n    d = s.recv(65536)\n    if not d:\n        break\n    pieces.append(d)\n"
           "print('ok' if b''.join(pieces) == b'a.zip\\r\\n' else pieces)\n";
  }

  void HostileFaults() {
    QFETCH(QString, fault);
    QFETCH(QString, script);
    FtpServer ftp(WithFault(fault.toStdString()));
    ftp.PutArchive("a.zip", "the bytes of the archive");
    InfoServerOptions infoOptions;
    infoOptions.repeat = fault == "info repeat";
    // Only the "info pace" row slows the info server, to 50 ms; the other rows leave it at 0.
    infoOptions.paceMs = fault == "info pace" ? 50 : 0;
    InfoServer info("a.zip\r\n", infoOptions);
    std::string header = "import ftplib, socket\nPORT = " + std::to_string(ftp.Port()) +
                         "\nINFO_PORT = " + std::to_string(info.Port()) + "\nUSER = '" + ftp.User() +
                         "'\nPASSWORD = '" + ftp.Password() + "'\nARCHIVE = b'the bytes of the archive'\n";
    testing_support::CommandResult result = Python(header + script.toStdString());
    // A script that does not see the promised fault prints what it got instead, so the comparison
    // shows it.
    QCOMPARE(QString::fromStdString(result.output).trimmed(), QString("ok"));
  }
};

QTEST_MAIN(ServersTest)
#include "servers_test.moc"
