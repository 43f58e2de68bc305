/*
 * Drives one control connection through Connect, then passive-mode transfers that each keep the
 * same order: OpenDataConnection adopts a socket, Command sends the transfer verb, StartData wraps
 * the socket in a clear or TLS stream, blocks move through ReceiveData or SendData with Checkpoint
 * between them, CloseData releases the socket and FinishTransfer reads the last reply. Replies
 * come from ReadReply, which feeds raw control bytes into reader_ until it yields a whole reply;
 * Command adds the check of its code against an accepted list. The descriptors and shutDown_ are
 * shared with Shutdown() under the sockets_ mutex, while the streams, reply reader and resumable
 * TLS session belong to the calling thread.
 */
#include "ftp/client.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/stream.h"
#include "platform/string_list.h"

namespace ftp {

namespace {

// Reply codes the commands accept.
constexpr int kReady = 220;
constexpr int kLoggedIn = 230;
constexpr int kNeedPassword = 331;
constexpr int kCommandOk = 200;
constexpr int kSystemType = 215;
constexpr int kNotImplemented = 500;
constexpr int kFileStatus = 213;
constexpr int kPassive = 227;
constexpr int kRestartPending = 350;
constexpr int kFileActionDone = 250;
constexpr int kRestartMarker = 110;
constexpr int kAlreadyOpen = 125;
constexpr int kOpening = 150;
constexpr int kOpeningNamed = 154;
constexpr int kDataOpenNoTransfer = 225;
constexpr int kClosingData = 226;
constexpr int kTlsAccepted = 234;

// The system's text behind a failed file operation.
std::string ReasonOf(const platform::EStreamError& error) {
  // Prefers the errno text when the stream error carries one; a zero code means no system call
  // failed, so the exception's own message is used.
  return error.SystemError() != 0 ? std::strerror(error.SystemError()) : error.what();
}

// A byte that could end a command line, or worse, before its end.
bool HasControlByte(const std::string& text) {
  // The cast to unsigned char keeps bytes of 0x80 and above, negative as plain char on many
  // platforms, from counting as control bytes.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool Accepts(int code, std::initializer_list<int> accepted) {
  return std::find(accepted.begin(), accepted.end(), code) != accepted.end();
}

}  // namespace

// Disconnect sends nothing, so destroying a connected client closes its sockets without QUIT.
TFtpClient::~TFtpClient() { Disconnect(); }

// Taken under the lock so a concurrent Shutdown() either finds the descriptor in the slot or,
// having already set shutDown_, has it shut down here; no socket slips past a shutdown.
void TFtpClient::Adopt(int& slot, platform::TDescriptor socket) {
  std::lock_guard lock(sockets_);
  slot = socket.Release();
  if (shutDown_) platform::ShutdownSocket(slot);
}

// The slot becomes -1 under the lock before the close, so Shutdown() never shuts down a descriptor
// number that was closed and possibly reused.
void TFtpClient::Release(int& slot) {
  std::lock_guard lock(sockets_);
  platform::TDescriptor(std::exchange(slot, -1)).Close();
}

// Only shuts the sockets down, leaving the close to Release on the owning thread; that wakes its
// blocked reads and writes without closing a descriptor under them.
void TFtpClient::Shutdown() {
  std::lock_guard lock(sockets_);
  shutDown_ = true;
  if (control_ >= 0) platform::ShutdownSocket(control_);
  if (data_ >= 0) platform::ShutdownSocket(data_);
}

void TFtpClient::Disconnect() {
  // The streams go first: they use the sockets, never own them. The
  // control connection ends without a TLS close, as it ends without QUIT:
  // waiting for the server's close would hold a stopped or failed worker.
  dataStream_.reset();
  controlStream_.reset();
  Release(data_);
  Release(control_);
}

void TFtpClient::ThrowIfShutDown() {
  std::lock_guard lock(sockets_);
  if (shutDown_) throw EFtpStopped();
}

void TFtpClient::Broken(const char* connection, const SocketStream& stream) {
  // errno is saved first because taking the mutex in ThrowIfShutDown may change it; a shutdown
  // wins, so a stopped transfer reads as stopped rather than broken.
  int error = errno;
  ThrowIfShutDown();
  // A socket timeout surfaces as EAGAIN or EWOULDBLOCK, so it is reported as the read timeout
  // passing.
  if (error == EAGAIN || error == EWOULDBLOCK)
    throw EFtpConnectionError(std::string("the ") + connection + " moved no byte for " +
                              std::to_string(readTimeoutSeconds_) + " seconds");
  throw EFtpConnectionError(std::string("the ") + connection + " broke: " + stream.Reason(error));
}

void TFtpClient::Checkpoint() {
  // With no checkpoint set, transfers are never stopped this way.
  if (checkpoint_ && !checkpoint_()) throw EFtpStopped();
}

void TFtpClient::Connect(const Account& account, const std::function<void()>& afterLogin) {
  // Refused before any connection, and named by the setting, never shown.
  if (HasControlByte(account.user))
    throw EFtpControlByte("the setting \"user\" holds a byte below 0x20; it is never sent");
  if (HasControlByte(account.password))
    throw EFtpControlByte("the setting \"password\" holds a byte below 0x20; it is never sent");
  // Per-connection state is reset so the client can Connect again after Disconnect: no TLS context
  // or resume session is left from an earlier account.
  readTimeoutSeconds_ = account.readTimeoutSeconds;
  tlsContext_.reset();
  resume_.reset();
  if (account.tls.required) {
    // A CA file that cannot be read fails before any connection.
    try {
      tlsContext_ = std::make_unique<tls::ClientContext>(account.tls.caFile);
    } catch (const tls::ETlsError& error) {
      throw EFtpTlsError(error.what());
    }
    tlsName_ = account.tls.name;
  }
  platform::TNetFailure failure;
  platform::TDescriptor control =
      platform::ConnectTcp(account.host, account.port, kConnectTimeoutMs, readTimeoutSeconds_, failure);
  if (failure.lookup) throw EFtpConnectionError("cannot find the file server " + account.host + ": " + failure.reason);
  if (!control.Valid())
    throw EFtpConnectionError("cannot connect to the file server " + account.host + ":" +
                              std::to_string(account.port) + ": " + failure.reason);
  Adopt(control_, std::move(control));
  controlStream_ = std::make_unique<SocketStream>(control_);
  // A fresh reader drops any partial reply left from an earlier connection, and restarts_ = -1
  // makes the next download probe REST again.
  reader_ = ReplyReader();
  restarts_ = -1;

  Reply greeting = ReadReply();
  if (greeting.code != kReady)
    throw EFtpReplyError("the file server greeted with " + std::to_string(greeting.code) + " " + greeting.Text(),
                         greeting.code);
  // AUTH TLS precedes Login, so with TLS required the user name and password only travel inside
  // TLS.
  if (tlsContext_) SecureControl(account);
  Login(account);
  if (afterLogin) afterLogin();
  Command("TYPE I", {kCommandOk});
  // The SYST reply is only checked, never kept; 500 is accepted so servers without the command
  // still connect.
  Command("SYST", {kCommandOk, kSystemType, kNotImplemented});
}

void TFtpClient::Login(const Account& account) {
  Reply user = Command("USER " + account.user, {kLoggedIn, kNeedPassword});
  // shownAs keeps the password out of the error message, which names the command as PASS only.
  if (user.code == kNeedPassword) Command("PASS " + account.password, {kLoggedIn}, "PASS");
}

void TFtpClient::SecureControl(const Account& account) {
  Send("AUTH TLS");
  Reply reply = ReadReply();
  if (reply.code != kTlsAccepted)
    throw EFtpTlsError("the file server answered AUTH TLS with " + reply.Text() + ", and [ftp] tls=required " +
                       "allows no clear text");
  // A byte that came after the 234 in clear text would be taken for a reply
  // from inside TLS.
  if (!reader_.Idle()) throw EFtpProtocolError("the file server sent more after its 234 reply to AUTH TLS");
  try {
    controlStream_ = std::make_unique<tls::TlsStream>(control_, *tlsContext_, tlsName_, nullptr,
                                                      "the file server " + account.host);
  } catch (const tls::ETlsError& error) {
    // A handshake broken by Shutdown() is reported as EFtpStopped rather than as a TLS error.
    ThrowIfShutDown();
    throw EFtpTlsError(error.what());
  }
  // Both are sent inside TLS; PROT P is what makes the data connections protected.
  Command("PBSZ 0", {kCommandOk});
  Command("PROT P", {kCommandOk});
}

void TFtpClient::StartData() {
  if (!tlsContext_) {
    dataStream_ = std::make_unique<SocketStream>(data_);
    return;
  }
  // The cast holds because a set tlsContext_ means SecureControl replaced controlStream_ with a
  // TlsStream; the control session is used only until a data session has been stored.
  if (!resume_) resume_ = static_cast<tls::TlsStream&>(*controlStream_).CurrentSession();
  try {
    dataStream_ = std::make_unique<tls::TlsStream>(data_, *tlsContext_, tlsName_, resume_.get(),
                                                   "the file server's data connection");
  } catch (const tls::ETlsError& error) {
    ThrowIfShutDown();
    throw EFtpTlsError(error.what());
  }
}

Reply TFtpClient::ReadReply() {
  for (;;) {
    // A reply already buffered from an earlier read is returned before the socket is read again.
    if (std::optional<Reply> reply = reader_.Next()) return *reply;
    char buffer[4096];
    int64_t got = controlStream_->Read(buffer, sizeof buffer);
    if (got < 0) Broken("connection to the file server", *controlStream_);
    // A zero-byte read is the server's orderly close; a shutdown is checked first so it reads as
    // stopped.
    if (got == 0) {
      ThrowIfShutDown();
      throw EFtpConnectionError("the file server closed the connection");
    }
    reader_.Feed(std::string_view(buffer, static_cast<size_t>(got)));
  }
}

void TFtpClient::Send(const std::string& line) {
  // Only CR and LF are refused here. The message names just the verb, cut at the first space or
  // line break, so "STOR a\nb" is shown as "a STOR command".
  if (line.find_first_of("\r\n") != std::string::npos)
    throw EFtpControlByte("a " + line.substr(0, line.find_first_of(" \r\n")) +
                          " command holding a line break is never sent");
  std::string bytes = line + "\r\n";
  size_t sent = 0;
  // Write may send part of the buffer, so it loops; a return of 0 or less is a broken connection.
  while (sent < bytes.size()) {
    int64_t n = controlStream_->Write(bytes.data() + sent, bytes.size() - sent);
    if (n <= 0) Broken("connection to the file server", *controlStream_);
    sent += static_cast<size_t>(n);
  }
}

Reply TFtpClient::Command(const std::string& line, std::initializer_list<int> accepted, const char* shownAs) {
  Send(line);
  Reply reply = ReadReply();
  if (!Accepts(reply.code, accepted))
    throw EFtpReplyError("the file server answered " + std::string(shownAs != nullptr ? shownAs : line) + " with " +
                             reply.Text(),
                         reply.code);
  return reply;
}

int64_t TFtpClient::Size(const std::string& name) {
  // Sent without Command so a non-213 reply, or a number that does not parse, gives -1 instead of
  // throwing.
  Send("SIZE " + name);
  Reply reply = ReadReply();
  if (reply.code != kFileStatus) return -1;
  return ParseSizeReply(reply.Text()).value_or(-1);
}

void TFtpClient::ChangeDir(const std::string& path) { Command("CWD " + path, {kCommandOk, kFileActionDone}); }

void TFtpClient::OpenDataConnection() {
  Reply reply = Command("PASV", {kPassive});
  std::optional<PassiveAddress> passive = ParsePassiveReply(reply.Text());
  if (!passive) throw EFtpProtocolError("the file server sent a malformed 227 reply: " + reply.Text());
  // The peer of the control connection, never the address of the reply.
  platform::TNetFailure failure;
  platform::TDescriptor data =
      platform::ConnectToPeer(control_, passive->port, kConnectTimeoutMs, readTimeoutSeconds_, failure);
  if (!data.Valid()) throw EFtpConnectionError("cannot open the data connection: " + failure.reason);
  Adopt(data_, std::move(data));
}

void TFtpClient::CloseData() {
  // A TLS close that fails leaves the verdict to the final reply, which
  // tells whether the server took the whole file.
  if (dataStream_ && dataStream_->Close() && tlsContext_) {
    tls::Session next = static_cast<tls::TlsStream&>(*dataStream_).CurrentSession();
    if (next && SSL_SESSION_is_resumable(next.get()) == 1) resume_ = std::move(next);
  }
  dataStream_.reset();
  Release(data_);
}

void TFtpClient::FinishTransfer(const char* command) {
  Reply reply = ReadReply();
  if (Accepts(reply.code, {kDataOpenNoTransfer, kClosingData, kFileActionDone})) return;
  // An aborted transfer (426) or one the server could not do (450) has
  // failed, whatever may follow: taking a cut archive for a whole one would
  // install it, and waiting for a second reply that most servers never send
  // would hold the worker without end, in a silent run with nobody to close
  // the window. So neither is waited for past this reply.
  throw EFtpReplyError(std::string("the file server ended ") + command + " with " + reply.Text(), reply.code);
}

size_t TFtpClient::ReceiveData(char* buffer, size_t size) {
  // A return of 0 is end of data and ends the callers' loops; only negative counts are errors.
  int64_t got = dataStream_->Read(buffer, size);
  if (got < 0) Broken("data connection", *dataStream_);
  return static_cast<size_t>(got);
}

void TFtpClient::SendData(const char* data, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    int64_t n = dataStream_->Write(data + sent, size - sent);
    if (n <= 0) Broken("data connection", *dataStream_);
    sent += static_cast<size_t>(n);
  }
}

int64_t TFtpClient::Upload(const std::string& localName, const std::string& remoteName) {
  // Others may still read and write the file while it is sent.
  std::unique_ptr<platform::TFileStream> file;
  int64_t size = 0;
  try {
    file = std::make_unique<platform::TFileStream>(localName, platform::fmOpenRead | platform::fmShareDenyNone);
    // The size only feeds the begin event; the loop sends until Read returns 0, so a file that
    // grows or shrinks meanwhile is sent as it then stands.
    size = file->Size();
  } catch (const platform::EStreamError& error) {
    throw EFtpLocalError("cannot read " + platform::ToOsPath(localName) + ": " + ReasonOf(error));
  }
  if (progress_.begin) progress_.begin(size);
  // Passive mode needs the data connection made before the transfer command is sent.
  OpenDataConnection();
  Command("STOR " + remoteName, {kRestartMarker, kAlreadyOpen, kOpening});
  // StartData follows the preliminary reply, so a TLS handshake starts only once the server has
  // accepted STOR.
  StartData();
  std::unique_ptr<char[]> block(new char[kBlockSize]);
  int64_t moved = 0;
  for (;;) {
    // A stop request ends the upload within one block; the thrown exception leaves the data
    // connection for Disconnect to close.
    Checkpoint();
    int64_t got = 0;
    try {
      got = file->Read(block.get(), kBlockSize);
    } catch (const platform::EStreamError& error) {
      throw EFtpLocalError("cannot read " + platform::ToOsPath(localName) + ": " + ReasonOf(error));
    }
    if (got == 0) break;
    SendData(block.get(), static_cast<size_t>(got));
    moved += got;
    if (progress_.work) progress_.work(moved);
  }
  CloseData();
  FinishTransfer("STOR");
  if (progress_.end) progress_.end();
  return moved;
}

std::vector<std::string> TFtpClient::List() {
  OpenDataConnection();
  Command("NLST", {kAlreadyOpen, kOpening, kOpeningNamed});
  StartData();
  if (progress_.begin) progress_.begin(0);
  std::string text;
  char buffer[4096];
  while (size_t got = ReceiveData(buffer, sizeof buffer)) {
    text.append(buffer, got);
    // The check follows the append, so the limit can be passed by less than one 4096-byte read
    // before the throw.
    if (text.size() > kMaxListing)
      throw EFtpProtocolError("the file server's name listing is longer than " + std::to_string(kMaxListing) +
                              " bytes");
    if (progress_.work) progress_.work(static_cast<int64_t>(text.size()));
    Checkpoint();
  }
  CloseData();
  FinishTransfer("NLST");
  if (progress_.end) progress_.end();
  platform::TStringList lines;
  lines.SetText(text);
  // Each line of the listing becomes one name.
  return {lines.begin(), lines.end()};
}

bool TFtpClient::ServerRestarts() {
  // Probed once per connection: 350 to REST 1 means restarts work, then REST 0 resets the offset
  // so the probe does not shift the next transfer; any other reply just means no restart.
  if (restarts_ < 0) {
    Send("REST 1");
    restarts_ = ReadReply().code == kRestartPending ? 1 : 0;
    if (restarts_ == 1) Command("REST 0", {kRestartPending});
  }
  return restarts_ == 1;
}

Received TFtpClient::Download(const std::string& name, DownloadTarget& target) {
  int64_t offset = 0;
  // With restarts the target's length is the offset: 3000 bytes already there sends REST 3000 and
  // the server continues at byte 3000; otherwise the target is emptied and the whole file comes.
  if (ServerRestarts())
    offset = target.Length();
  else
    target.Discard();
  OpenDataConnection();
  // Offset 0 sends no REST, since the probe already left the server at REST 0.
  if (offset > 0) Command("REST " + std::to_string(offset), {kRestartPending});
  Command("RETR " + name, {kAlreadyOpen, kOpening, kOpeningNamed});
  StartData();
  if (progress_.begin) progress_.begin(0);
  std::unique_ptr<char[]> block(new char[kBlockSize]);
  int64_t moved = 0;
  while (size_t got = ReceiveData(block.get(), kBlockSize)) {
    // Checkpoint runs after the receive and before Write, so a block that arrives after a stop
    // request is dropped, not written.
    Checkpoint();
    target.Write(block.get(), got);
    moved += static_cast<int64_t>(got);
    if (progress_.work) progress_.work(moved);
  }
  CloseData();
  FinishTransfer("RETR");
  if (progress_.end) progress_.end();
  // For a restarted download, restartedAt plus bytes is the file's length at the target.
  return Received{offset, moved};
}

}  // namespace ftp
