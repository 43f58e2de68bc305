// The FTP client: the reply rules and the names the worker accepts as
// tables, and the client itself against pyftpdlib on 127.0.0.1.
#include <QtTest>
#include <atomic>
#include <filesystem>
#include <thread>

#include "app/update/transfer/archive_download.h"
#include "ftp/client.h"
#include "platform/paths.h"
#include "app/update/transfer/transfer_names.h"
#include "tests/app/app_support.h"
#include "tests/app/servers.h"
#include "tests/support/eventually.h"
#include "tests/support/sample_data.h"

using namespace app;
using namespace app_testing;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// The replies in bytes, as "code:line|line" each, or "error: ...".
QString Replies(const std::string& bytes, bool byteByByte) {
  // Each row is read twice through a fresh reader, fed either the whole buffer in one piece or one
  // byte per piece; after every piece all replies that have become complete are drained, so the
  // output does not depend on where the pieces split.
  ftp::ReplyReader reader;
  QStringList replies;
  try {
    for (size_t at = 0; at < bytes.size();) {
      // With the whole size as the piece the loop runs once; with 1 it runs once per byte.
      size_t piece = byteByByte ? 1 : bytes.size();
      reader.Feed(std::string_view(bytes).substr(at, piece));
      at += piece;
      // One piece can complete several replies: "331 pw\r\n230 in\r\n" fed whole yields 331 and
      // then 230 from this inner loop.
      while (std::optional<ftp::Reply> reply = reader.Next()) {
        QStringList lines;
        for (const std::string& line : reply->lines) lines << QString::fromStdString(line);
        replies << QString::number(reply->code) + ":" + lines.join('|');
      }
    }
  } catch (const ftp::EFtpProtocolError&) {
    // Replies read before the error stay in the list and "error" follows them; reading stops at
    // the first protocol error.
    replies << "error";
  }
  // A reply that never completes adds nothing, so an unfinished multi-line reply renders as an
  // empty string.
  return replies.join(" / ");
}

// Holds a download in memory. Length reports the bytes already held, so a target pre-filled with a
// prefix stands for a partial archive; Discard empties it and counts the calls, which Restart
// checks.
struct MemoryTarget : ftp::DownloadTarget {
  std::string bytes;
  int discarded = 0;
  // Atomic because ShutdownBreaksABlockedRead polls it from the stopper thread while Download
  // writes on the test thread.
  std::atomic<size_t> written{0};
  int64_t Length() override { return static_cast<int64_t>(bytes.size()); }
  void Discard() override {
    bytes.clear();
    ++discarded;
  }
  void Write(const char* data, size_t size) override {
    bytes.append(data, size);
    written += size;
  }
};

// Fields are set by position as host, port, user and password; the rest, such as
// readTimeoutSeconds, keep their defaults unless a row sets them.
ftp::Account AccountOf(const FtpServer& server) { return {"127.0.0.1", server.Port(), server.User(), server.Password()}; }

// A command matches only as a whole string, for example "REST 0" and not "REST 0 extra".
bool Has(const std::vector<std::string>& commands, const std::string& command) {
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

std::string Archive(size_t size, uint64_t seed) { return testing_support::SampleNoise(size, seed); }

// A multi-line 211 reply of count lines, each lineBytes long with its
// "\r\n", the last one extra bytes longer.
std::string MultiLineReply(size_t count, size_t lineBytes, size_t extra = 0) {
  // First line is "211-" plus lineBytes-6 x's plus "\r\n", lineBytes in all; count-2 middle lines
  // follow, then the closing "211 " line. MultiLineReply(1000, 8) gives 1000 lines of 8 bytes,
  // 8000 bytes; MultiLineReply(64, 1024) gives 65536 bytes. count must be at least 2 and lineBytes
  // at least 6, or the sizes wrap.
  std::string reply = "211-" + std::string(lineBytes - 6, 'x') + "\r\n";
  for (size_t i = 2; i < count; ++i) reply += std::string(lineBytes - 2, 'x') + "\r\n";
  return reply + "211 " + std::string(lineBytes - 6 + extra, 'x') + "\r\n";
}

// The error an FTP operation ended with, as the tables name it.
QString ErrorOf(const std::function<void()>& operation) {
  // The catch clauses are tried in the order written and the first that matches names the error;
  // an exception of any other type is not caught here and reaches the test. An operation that
  // returns normally gives "no error".
  try {
    operation();
  } catch (const ftp::EFtpReplyError& e) {
    return "reply " + QString::number(e.Code());
  } catch (const ftp::EFtpProtocolError&) {
    return "protocol";
  } catch (const ftp::EFtpConnectionError&) {
    return "connection";
  } catch (const ftp::EFtpLocalError&) {
    return "local";
  } catch (const ftp::EFtpControlByte&) {
    return "control byte";
  }
  return "no error";
}

}  // namespace

// Qt runs each X_data slot to build rows and then X once per row, with QFETCH reading that row's
// columns.
class FtpTest : public QObject {
  Q_OBJECT

 private slots:
  void ReplyReader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("replies");
    QTest::newRow("one line") << QByteArray("220 ready\r\n") << "220:220 ready";
    QTest::newRow("lone LF") << QByteArray("226 done\n") << "226:226 done";
    QTest::newRow("code alone") << QByteArray("200\r\n") << "200:200";
    QTest::newRow("two replies") << QByteArray("331 pw\r\n230 in\r\n") << "331:331 pw / 230:230 in";
    QTest::newRow("multi-line") << QByteArray("220-first\r\n220 last\r\n") << "220:220-first|220 last";
    // Lines that start with another code, or with the same code and a '-', stay inside the reply;
    // only "211 " closes it.
    QTest::newRow("multi-line, other lines inside")
        << QByteArray("211-features\r\n SIZE\r\n230 not the end\r\n211-still not\r\n211 end\r\n")
        << "211:211-features| SIZE|230 not the end|211-still not|211 end";
    // The code alone on a line also closes a multi-line reply.
    QTest::newRow("multi-line ending in the code alone") << QByteArray("220-a\r\n220\r\n") << "220:220-a|220";
    QTest::newRow("unfinished multi-line") << QByteArray("220-a\r\n220-b\r\n") << "";
    QTest::newRow("no code") << QByteArray("hello\r\n") << "error";
    QTest::newRow("two digits") << QByteArray("22 x\r\n") << "error";
    QTest::newRow("four digits") << QByteArray("2201 x\r\n") << "error";
    QTest::newRow("letter after the code") << QByteArray("220x\r\n") << "error";
    // atLimit is "220 " plus kMaxReplyLine-4 x's, exactly kMaxReplyLine bytes before the line
    // break, and is still accepted.
    QByteArray atLimit = "220 " + QByteArray(ftp::kMaxReplyLine - 4, 'x');
    QTest::newRow("line at the limit") << atLimit + "\r\n" << "220:" + QString::fromLatin1(atLimit);
    // Four bytes more than the limit, and the reply is refused.
    QTest::newRow("line over the limit") << "220 " + QByteArray(ftp::kMaxReplyLine, 'x') + "\r\n" << "error";
    // The limit applies while the line is still unbroken: kMaxReplyLine+1 bytes with no "\r\n" are
    // refused without waiting for the end of the line.
    QTest::newRow("over the limit, no line break yet") << QByteArray(ftp::kMaxReplyLine + 1, 'x') << "error";
  }

  void ReplyReader() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, replies);
    std::string text = bytes.toStdString();
    QCOMPARE(Replies(text, false), replies);
    QCOMPARE(Replies(text, true), replies);  // however the bytes arrive
  }

  // A reply may have at most 1,000 lines and 64 KB, line breaks counted;
  // a server that sends more, or a reply without end, fails the connection.
  void ReplyLimits_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");  // -1: refused
    // 1000 lines of 8 bytes are accepted; one more line is refused.
    QTest::newRow("1,000 lines") << QByteArray::fromStdString(MultiLineReply(1000, 8)) << 1000;
    QTest::newRow("1,001 lines") << QByteArray::fromStdString(MultiLineReply(1001, 8)) << -1;
    // 64 lines of 1024 bytes make exactly 65536 bytes and pass; with extra = 1 the last line makes
    // 65537 and is refused.
    QTest::newRow("64 KB") << QByteArray::fromStdString(MultiLineReply(64, 1024)) << 64;
    QTest::newRow("64 KB and a byte") << QByteArray::fromStdString(MultiLineReply(64, 1024, 1)) << -1;
    // About 4 MiB of "220-" continuation lines with no closing line, far beyond both limits.
    QByteArray endless;
    while (endless.size() < 4 * 1024 * 1024) endless += "220-welcome, and more welcome\r\n";
    QTest::newRow("a greeting without end") << endless << -1;
  }

  void ReplyLimits() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    // Pieces of 1 byte and of 4096 bytes must give the same outcome.
    for (size_t piece : {size_t{1}, size_t{4096}}) {  // however the bytes arrive
      ftp::ReplyReader reader;
      int seen = -1;
      try {
        // Feeding stops as soon as a first reply has been read; only that reply's line count is
        // compared.
        for (qsizetype at = 0; at < bytes.size() && seen < 0; at += piece) {
          // The last piece is cut to the bytes that remain.
          reader.Feed(std::string_view(bytes.constData() + at, std::min<size_t>(piece, bytes.size() - at)));
          if (std::optional<ftp::Reply> reply = reader.Next()) seen = static_cast<int>(reply->lines.size());
        }
      } catch (const ftp::EFtpProtocolError&) {
        // A protocol error leaves -1, the same value as a reply that never completed.
        seen = -1;
      }
      QVERIFY2(seen == lines, qPrintable(QString("fed %1 bytes at a time: %2").arg(piece).arg(seen)));
    }
  }

  // The port is the fifth number times 256 plus the sixth: (4,1) gives 1025 and (200,10) gives
  // 51210. An empty address means no parse: five numbers, a number over 255, port 0 or no numbers.
  void PassiveReply_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("address");
    QTest::newRow("usual") << "227 Entering Passive Mode (127,0,0,1,4,1)." << "127.0.0.1:1025";
    // The six numbers are found without parentheses too, here after "=".
    QTest::newRow("no parentheses") << "227 =127,0,0,2,200,10" << "127.0.0.2:51210";
    QTest::newRow("five numbers") << "227 Entering Passive Mode (127,0,0,1,4)" << "";
    QTest::newRow("number over 255") << "227 (127,0,0,1,256,1)" << "";
    QTest::newRow("port 0") << "227 (127,0,0,1,0,0)" << "";
    QTest::newRow("no numbers") << "227 passive" << "";
  }

  void PassiveReply() {
    QFETCH(QString, reply);
    QFETCH(QString, address);
    std::optional<ftp::PassiveAddress> parsed = ftp::ParsePassiveReply(reply.toStdString());
    // A rejected reply renders as an empty string.
    QCOMPARE(parsed ? QString::fromStdString(parsed->host) + ":" + QString::number(parsed->port) : QString(), address);
  }

  void SizeReply_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<qint64>("size");
    // 268435456 is 2^28; the number is read after "213 ".
    QTest::newRow("number") << "213 268435456" << qint64{268435456};
    QTest::newRow("zero") << "213 0" << qint64{0};
    // Digits followed by a space and text are read; digits followed directly by a letter are
    // refused.
    QTest::newRow("text after a space") << "213 12 bytes" << qint64{12};
    QTest::newRow("letters") << "213 12a" << qint64{-1};
    QTest::newRow("nothing") << "213 " << qint64{-1};
    // Twenty digits exceed the largest int64, 9223372036854775807, so the reply is refused rather
    // than wrapped.
    QTest::newRow("beyond 64 bits") << "213 99999999999999999999" << qint64{-1};
  }

  void SizeReply() {
    QFETCH(QString, reply);
    QFETCH(qint64, size);
    QCOMPARE(ftp::ParseSizeReply(reply.toStdString()).value_or(-1), size);
  }

  void PlainFileName_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("archive") << QByteArray("a.zip") << true;
    // The name is given in GBK bytes.
    QTest::newRow("Chinese") << QByteArray(Gbk("更新包.zip").c_str()) << true;
    // In GBK 0xB1 0x5C is one character whose second byte has the value of a backslash; it is
    // accepted, so that byte is not taken as a separator.
    QTest::newRow("second byte 0x5C") << QByteArray("\xB1\x5C.zip") << true;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow(".") << QByteArray(".") << false;
    QTest::newRow("..") << QByteArray("..") << false;
    QTest::newRow("parent and backslash") << QByteArray("..\\a.zip") << false;
    QTest::newRow("slash") << QByteArray("dir/a.zip") << false;
    QTest::newRow("drive") << QByteArray("c:a.zip") << false;
    QTest::newRow("backslash at the end") << QByteArray("a\\") << false;
    // Any name with a leading dot is refused, not only "." and "..".
    QTest::newRow("the updater's own folder") << QByteArray(".updater") << false;
    QTest::newRow("any leading dot") << QByteArray(".install-journal") << false;
    // '/' and ':' are not valid GBK trail bytes, so after a lead byte they still count as a
    // separator or a drive mark.
    QTest::newRow("lead byte before a slash") << QByteArray("\x81/escape.zip") << false;
    QTest::newRow("lead byte before a colon") << QByteArray("\x81:escape.zip") << false;
    // A lead byte with nothing after it is accepted.
    QTest::newRow("lead byte at the end") << QByteArray("a.zip\x81") << true;
    // CR LF would end the command line and start a second command; tab shows every byte below 0x20
    // is refused, not only line breaks.
    QTest::newRow("line break: a second command") << QByteArray("a.zip\r\nDELE x") << false;
    QTest::newRow("tab") << QByteArray("a\t.zip") << false;
  }

  // Upload names are read from the installation and sent as they are: a
  // name that is absolute or leads outside is neither.
  void UploadName_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("plain") << QByteArray("log.txt") << "";
    // '/' and '\\' both separate folders.
    QTest::newRow("in a folder, either separator") << QByteArray("logs/a.txt") << "";
    // "logs\\..\\a.txt" comes back to "a.txt" inside the installation, so it is accepted.
    QTest::newRow("dots that stay inside") << QByteArray("logs\\..\\a.txt") << "";
    QTest::newRow("Chinese") << QByteArray(Gbk("日志.txt").c_str()) << "";
    QTest::newRow("parent") << QByteArray("../secret.txt") << "the name leads outside the installation";
    // From one folder two ".." steps climb above the installation.
    QTest::newRow("deeper parent") << QByteArray("a/../../secret.txt") << "the name leads outside the installation";
    QTest::newRow("absolute") << QByteArray("/etc/hostname") << "the name is an absolute path";
    QTest::newRow("absolute, backslash") << QByteArray("\\etc\\hostname") << "the name is an absolute path";
    QTest::newRow("drive") << QByteArray("C:\\boot.ini") << "the name is an absolute path";
    // "." names the installation folder itself and is refused as leading outside.
    QTest::newRow("the installation itself") << QByteArray(".") << "the name leads outside the installation";
    QTest::newRow("control byte") << QByteArray("a\r\nDELE x") << "the name holds a control byte";
  }

  void UploadName() {
    QFETCH(QByteArray, name);
    QFETCH(QString, refusal);
    // The installation root is passed in backslash form with its trailing separator; an accepted
    // name gives an empty refusal.
    QCOMPARE(QString::fromStdString(app::UploadRefusal(name.toStdString(), "\\opt\\corvane\\")), refusal);
  }

  void PlainFileName() {
    QFETCH(QByteArray, name);
    QFETCH(bool, plain);
    QCOMPARE(IsPlainFileName(name.toStdString()), plain);
  }

  void Listing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::newRow("same") << "b.zip" << true;
    QTest::newRow("listing in capitals") << "a.zip" << true;
    // Case is ignored for the ASCII letters only: "更新包.ZIP" matches the listed "更新包.zip" once both
    // are GBK bytes.
    QTest::newRow("Chinese") << "更新包.ZIP" << true;
    QTest::newRow("absent") << "c.zip" << false;
    // A name must match a listed name as a whole; a prefix does not count.
    QTest::newRow("prefix only") << "b" << false;
    QTest::newRow("empty") << "" << false;
  }

  void Listing() {
    QFETCH(QString, name);
    QFETCH(bool, listed);
    // The listing holds names as the server sends them, the third one in GBK bytes.
    const std::vector<std::string> listing{"A.ZIP", "b.zip", Gbk("更新包.zip")};
    QCOMPARE(ListingHas(listing, Gbk(name.toStdString())), listed);
  }

  void ArchiveStem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stem");
    // The stem is the text before the first dot: "patch.2024.zip" gives "patch"; a name with no
    // dot, or whose first dot is its first byte, gives "".
    QTest::newRow("one dot") << "patch1.zip" << "patch1";
    QTest::newRow("two dots") << "patch.2024.zip" << "patch";
    QTest::newRow("no dot") << "patch" << "";
    QTest::newRow("dot first") << ".zip" << "";
  }

  void ArchiveStem() {
    QFETCH(QString, name);
    QFETCH(QString, stem);
    QCOMPARE(QString::fromStdString(app::ArchiveStem(name.toStdString())), stem);
  }

  // Connect, size, upload, change directory, listing and download, with
  // the commands in the order the worker relies on and progress for every
  // data transfer.
  void Session() {
    FtpServer server;
    std::string archive = Archive(300000, 1);
    server.PutArchive("a.zip", archive);
    server.PutArchive("B.ZIP", "b");
    testing_support::ScratchDir local;
    std::string upload = Archive(200000, 2);
    WriteFile(local / "up.dat", upload);

    ftp::TFtpClient client;
    QStringList events;
    // The callbacks are begin(max), work(count) and end; the work callback replaces the previous
    // "work" entry, so events keep one count per transfer, the last one, and it expects a "begin"
    // to be recorded first.
    client.SetProgress({[&](int64_t max) { events << "begin " + QString::number(max); },
                        [&](int64_t count) {
                          if (events.last().startsWith("work")) events.removeLast();
                          events << "work " + QString::number(count);
                        },
                        [&] { events << "end"; }});
    bool loggedIn = false;
    size_t commandsAtLogin = 0;
    // The login callback records how many commands the server had seen at that moment.
    client.Connect(AccountOf(server), [&] {
      loggedIn = true;
      commandsAtLogin = server.Commands().size();
    });
    QVERIFY(loggedIn);
    QCOMPARE(commandsAtLogin, size_t{2});  // USER and PASS, before TYPE and SYST
    // Before the upload the server has no such file, and Size gives -1.
    QCOMPARE(client.Size("up.dat"), int64_t{-1});
    client.Upload(platform::FromOsPath(local / "up.dat"), "up.dat");
    QCOMPARE(ReadFile(server.LoginDir() + "/up.dat"), upload);
    QCOMPARE(client.Size("up.dat"), int64_t{200000});
    client.ChangeDir("/download/");
    std::vector<std::string> listing = client.List();
    std::sort(listing.begin(), listing.end());
    // After sorting, "B.ZIP" comes before "a.zip" because ASCII capitals sort before lower case.
    QCOMPARE(listing, (std::vector<std::string>{"B.ZIP", "a.zip"}));
    MemoryTarget target;
    client.Download("a.zip", target);
    QVERIFY(target.bytes == archive);
    client.Disconnect();

    // The upload begins with its file size, 200000. The listing begins with 0 and its work count,
    // 14, is the bytes of "B.ZIP\r\na.zip\r\n" (5+2+5+2). The download also begins with 0 and ends
    // at 300000.
    QCOMPARE(events, (QStringList{"begin 200000", "work 200000", "end", "begin 0", "work 14", "end", "begin 0",
                                  "work 300000", "end"}));
    std::vector<std::string> commands = server.Commands();
    // The server records the password as "****". "REST 1" and "REST 0" before the first RETR are
    // the restart probe; every transfer is preceded by its own PASV.
    const std::vector<std::string> expected{"USER " + server.User(), "PASS ****", "TYPE I", "SYST", "SIZE up.dat",
                                            "PASV", "STOR up.dat", "SIZE up.dat", "CWD /download/", "PASV", "NLST",
                                            "REST 1", "REST 0", "PASV", "RETR a.zip"};
    QCOMPARE(commands, expected);  // and no QUIT
  }

  // A partial archive is continued where the server restarts and fetched
  // whole where it does not; the restart probe is made once.
  void Restart_data() {
    QTest::addColumn<bool>("refuseRestart");
    QTest::addColumn<int>("partial");
    QTest::newRow("restarts, partial file") << false << 100000;
    QTest::newRow("restarts, empty file") << false << 0;
    QTest::newRow("refuses, partial file") << true << 100000;
  }

  void Restart() {
    QFETCH(bool, refuseRestart);
    QFETCH(int, partial);
    FtpServerOptions options;
    options.refuseRestart = refuseRestart;
    FtpServer server(options);
    std::string archive = Archive(250000, 3);
    server.PutArchive("a.zip", archive);
    server.PutArchive("b.zip", archive);
    ftp::TFtpClient client;
    client.Connect(AccountOf(server), {});
    client.ChangeDir("/download/");
    // Two downloads on one connection show the restart probe is not repeated for the second.
    for (const char* name : {"a.zip", "b.zip"}) {
      MemoryTarget target;
      // Each target starts with the first partial bytes of the archive.
      target.bytes = archive.substr(0, static_cast<size_t>(partial));
      client.Download(name, target);
      QVERIFY(target.bytes == archive);
      // Where restart is refused the prefix is discarded once per download and the archive fetched
      // whole; otherwise the prefix is kept and continued.
      QCOMPARE(target.discarded, refuseRestart ? 1 : 0);
    }
    std::vector<std::string> commands = server.Commands();
    // Over both downloads the probe's "REST 1" is sent once.
    QCOMPARE(std::count(commands.begin(), commands.end(), std::string("REST 1")), 1);
    // "REST 0" appears only when the server accepted the probe.
    QCOMPARE(Has(commands, "REST 0"), !refuseRestart);
    // An empty file asks for no restart; its "REST 0" is the probe's.
    QCOMPARE(std::count(commands.begin(), commands.end(), "REST " + std::to_string(partial)),
             refuseRestart ? 0 : partial > 0 ? 2 : 1);
  }

  // The data connection goes to the control connection's peer, whatever
  // address the 227 reply names.
  void PassiveAddressNotTrusted() {
    FtpServerOptions options;
    options.masquerade = "127.0.0.2";
    FtpServer server(options);
    server.PutArchive("a.zip", "bytes of the archive");
    ftp::TFtpClient client;
    client.Connect(AccountOf(server), {});
    MemoryTarget target;
    // A full path is downloaded without a prior ChangeDir.
    client.Download("/download/a.zip", target);
    QCOMPARE(target.bytes, std::string("bytes of the archive"));
  }

  // Each fault name is turned into server options by WithFault; the error column is the name
  // ErrorOf gives.
  void Failures_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing listens") << "closed port" << "connection";
    QTest::newRow("wrong password") << "password" << "reply 530";
    QTest::newRow("greeting over the line limit") << "banner" << "protocol";
    QTest::newRow("archive missing") << "missing" << "reply 550";
    QTest::newRow("server drops out during the download") << "drop" << "connection";
    // A lone 426 is a failed download, not a wait for a reply that never comes.
    QTest::newRow("server aborts the download") << "abort" << "reply 426";
    QTest::newRow("local file to upload missing") << "upload" << "local";
    // Servers that would hold the client without end, or fill its memory.
    QTest::newRow("greeting never sent") << "silent greeting" << "connection";
    QTest::newRow("greeting without end") << "endless greeting" << "protocol";
    QTest::newRow("download stalls") << "stall" << "connection";
    QTest::newRow("listing without end") << "endless listing" << "protocol";
  }

  void Failures() {
    QFETCH(QString, fault);
    QFETCH(QString, error);
    FtpServerOptions options = WithFault(fault.toStdString());
    // A greeting 100 bytes over the single-line limit must end in a protocol error.
    if (fault == "banner") options.bannerLength = ftp::kMaxReplyLine + 100;
    // The server aborts after 128 KiB of the 1 MiB archive.
    if (fault == "abort") options.abortAfter = 128 * 1024;
    FtpServer server(options);
    // The archive is 1 MiB so that dropping, aborting and stalling rows break the download
    // part-way.
    server.PutArchive("a.zip", Archive(1024 * 1024, 4));
    ClosedPort closed;
    ftp::Account account = AccountOf(server);
    // ClosedPort supplies a port where nothing listens.
    if (fault == "closed port") account.port = closed.Port();
    if (fault == "password") account.password = "wrong";
    // Only the rows that wait for a byte that never comes need the limit.
    if (fault == "silent greeting" || fault == "stall") account.readTimeoutSeconds = 2;
    ftp::TFtpClient client;
    MemoryTarget target;
    // The watchdog's 30 seconds bound the row while the 2-second read timeouts run.
    Watchdog watchdog("the failure to end the operation", 30);
    // The steps run in order and the first that throws gives the error; for "upload" the missing
    // local file fails before any download.
    QCOMPARE(ErrorOf([&] {
               client.Connect(account, {});
               if (fault == "upload") client.Upload(platform::FromOsPath("/nonexistent/up.dat"), "up.dat");
               if (fault == "endless listing") client.List();
               client.Download(fault == "missing" ? "/download/none.zip" : "/download/a.zip", target);
             }),
             error);
    // An interrupted download may leave bytes but never the whole 1 MiB.
    if (fault == "drop" || fault == "abort" || fault == "stall") QVERIFY(target.bytes.size() < 1024 * 1024);
  }

  // A shutdown from another thread breaks a download that waits for data
  // at once, with or without a read timeout (the watchdog is shorter than
  // the timeout).
  void ShutdownBreaksABlockedRead_data() {
    QTest::addColumn<int>("readTimeout");
    QTest::newRow("no read timeout") << 0;
    QTest::newRow("read timeout of 60 s") << 60;
  }

  void ShutdownBreaksABlockedRead() {
    QFETCH(int, readTimeout);
    FtpServerOptions options;
    // The server stops sending after 64 KiB, leaving Download waiting for data.
    options.stallAfter = 64 * 1024;
    FtpServer server(options);
    server.PutArchive("a.zip", Archive(1024 * 1024, 5));
    ftp::TFtpClient client;
    ftp::Account account = AccountOf(server);
    account.readTimeoutSeconds = readTimeout;
    client.Connect(account, {});
    MemoryTarget target;
    std::atomic<bool> returned{false};
    // The stopper waits until 64 KiB are written, so Download is blocked on the stalled read, or
    // until Download has returned, so it cannot wait for ever, and then calls Shutdown from this
    // second thread.
    std::thread stopper([&] {
      testing_support::Eventually([&] { return returned || target.written >= 64 * 1024; });
      client.Shutdown();
    });
    Watchdog watchdog("the download to return after Shutdown()", 30);
    bool stopped = false;
    try {
      client.Download("/download/a.zip", target);
    } catch (const ftp::EFtpError&) {
      stopped = true;
    }
    // Set after Download returns so that the stopper's wait ends even if 64 KiB never arrived.
    returned = true;
    stopper.join();
    // Proves the shutdown came while the download was under way past the stall point, not before
    // it started.
    QVERIFY(target.written >= 64 * 1024);
    // Any EFtpError counts as broken off; Download returning normally fails the row.
    QVERIFY(stopped);
  }

  // No command line carries a control byte it was not built with: a user
  // name or password with a byte below 0x20 is refused before anything is
  // sent, naming the setting and never its value; a name with a line break
  // is never sent either. Bytes of GBK text pass.
  void ControlBytes_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("CR LF in the user name") << "user" << QByteArray("updater\r\nDELE a.zip") << "control byte";
    QTest::newRow("LF in the password") << "password" << QByteArray("pw\nDELE a.zip") << "control byte";
    QTest::newRow("tab in the password") << "password" << QByteArray("p\tw") << "control byte";
    QTest::newRow("0x1F in the user name") << "user" << QByteArray("up\x1f") << "control byte";
    // GBK bytes are all at or above 0x80, so the password passes the check, is sent and is refused
    // by the server with 530.
    QTest::newRow("GBK password, sent and refused by the server")
        << "password" << QByteArray(Gbk("密码").c_str()) << "reply 530";
    // File name rows go through Size after a successful login.
    QTest::newRow("CR in a file name") << "name" << QByteArray("a.zip\rDELE a.zip") << "control byte";
    QTest::newRow("LF in a file name") << "name" << QByteArray("a.zip\nDELE a.zip") << "control byte";
  }

  void ControlBytes() {
    QFETCH(QString, field);
    QFETCH(QByteArray, value);
    QFETCH(QString, error);
    FtpServer server;
    server.PutArchive("a.zip", "archive");
    ftp::Account account = AccountOf(server);
    if (field == "user") account.user = value.toStdString();
    if (field == "password") account.password = value.toStdString();
    ftp::TFtpClient client;
    std::string message;
    // The message of any std::exception is kept and the exception rethrown, so ErrorOf still names
    // its type.
    QString seen = ErrorOf([&] {
      try {
        client.Connect(account, {});
        client.ChangeDir("/download/");
        if (field == "name") client.Size(value.toStdString());
      } catch (const std::exception& e) {
        message = e.what();
        throw;
      }
    });
    QCOMPARE(seen, error);
    // The refused value never appears in the message.
    QVERIFY2(message.find(value.toStdString()) == std::string::npos, message.c_str());
    // For a user name or password, the message names the setting in quotes and the server has
    // received no command at all, not even USER.
    if (field != "name" && error == "control byte") {
      QVERIFY2(message.find("\"" + field.toStdString() + "\"") != std::string::npos, message.c_str());
      QCOMPARE(server.Commands(), std::vector<std::string>{});
    }
    // The injected DELE never reached the server and the archive is still there.
    QVERIFY(!Has(server.Commands(), "DELE a.zip"));
    QVERIFY(std::filesystem::exists(server.DownloadDir() + "/a.zip"));
  }

  // The lengths decide before and after a download: a partial archive
  // shorter than the server's SIZE is continued, a longer one fetched anew,
  // one as long is complete; an archive that comes out of another length
  // than SIZE is deleted. Without a SIZE number, the archive is fetched
  // whole and taken as it comes.
  void ArchiveLengths_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("partial");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("after");      // "archive", "partial" or "none"
    QTest::addColumn<QString>("restartAt");  // the REST offset sent, "" for none
    QTest::addColumn<bool>("fetched");       // a RETR was sent
    // Rows: the server fault, the partial file left before the download, the error, what is left
    // afterwards, the offset restart sent and whether RETR was sent.
    QTest::newRow("nothing there") << "" << "none" << "no error" << "archive" << "" << true;
    QTest::newRow("shorter: continued") << "" << "prefix" << "no error" << "archive" << "100000" << true;
    QTest::newRow("as long: complete") << "" << "whole" << "no error" << "archive" << "" << false;
    QTest::newRow("longer: fetched anew") << "" << "longer" << "no error" << "archive" << "" << true;
    // The client restarts at 100000 but the server sends from 0, so the result is longer than
    // SIZE: a protocol error, and the file is deleted.
    QTest::newRow("server restarts at 0 and sends the whole file")
        << "ignores REST" << "prefix" << "protocol" << "none" << "100000" << true;
    QTest::newRow("server refuses REST") << "refuses REST" << "prefix" << "no error" << "archive" << "" << true;
    // Without a SIZE number 100000 junk bytes are not continued; the archive is fetched whole over
    // them.
    QTest::newRow("no SIZE: fetched whole") << "no SIZE" << "junk" << "no error" << "archive" << "" << true;
    QTest::newRow("no SIZE, longer: fetched whole") << "no SIZE" << "longer" << "no error" << "archive" << "" << true;
    // A dropped connection keeps what was written, a prefix of the archive.
    QTest::newRow("server drops out: partial kept") << "drop" << "none" << "connection" << "partial" << ""
                                                    << true;
  }

  void ArchiveLengths() {
    QFETCH(QString, server);
    QFETCH(QString, partial);
    QFETCH(QString, error);
    QFETCH(QString, after);
    QFETCH(QString, restartAt);
    QFETCH(bool, fetched);
    FtpServer ftpServer(WithFault(server.toStdString()));
    std::string archive = Archive(300000, 7);
    ftpServer.PutArchive("a.zip", archive);
    testing_support::ScratchDir updateFiles;
    std::string path = updateFiles / "a.zip";
    if (partial == "prefix") WriteFile(path, archive.substr(0, 100000));
    if (partial == "whole") WriteFile(path, archive);
    if (partial == "longer") WriteFile(path, archive + "tail of an older archive");
    if (partial == "junk") WriteFile(path, std::string(100000, 'j'));

    ftp::TFtpClient client;
    client.Connect(AccountOf(ftpServer), {});
    client.ChangeDir("/download/");
    WorkerControl control;
    // DownloadArchive gets the update folder in internal form with a trailing backslash and the
    // server's SIZE answer as measured here.
    auto download = [&] { DownloadArchive(client, "a.zip", updateFiles.Internal() + "\\", client.Size("a.zip"), control); };
    QCOMPARE(ErrorOf(download), error);
    std::string left = std::filesystem::exists(path) ? ReadFile(path) : "<none>";
    if (after == "archive") QVERIFY(left == archive);
    if (after == "none") QCOMPARE(left, std::string("<none>"));
    // "partial" means strictly shorter than the archive and equal to its start.
    if (after == "partial") QVERIFY(left.size() < archive.size() && archive.compare(0, left.size(), left) == 0);
    std::vector<std::string> commands = ftpServer.Commands();
    QCOMPARE(Has(commands, "RETR a.zip"), fetched);
    // The probe's "REST 1" and "REST 0" are left out; only offset restarts are counted.
    auto restarts = std::count_if(commands.begin(), commands.end(), [](const std::string& command) {
      return command.starts_with("REST ") && command != "REST 1" && command != "REST 0";
    });
    // A row allows at most one offset restart, and the offset must be the one named.
    QCOMPARE(static_cast<int>(restarts), restartAt.isEmpty() ? 0 : 1);
    if (!restartAt.isEmpty()) QVERIFY(Has(commands, "REST " + restartAt.toStdString()));
  }
};

QTEST_MAIN(FtpTest)
#include "ftp_test.moc"
