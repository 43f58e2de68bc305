// The replies of an FTP server (RFC 959, section 4.2): a three-digit code,
// a single line "123 text" or several lines from "123-text" to "123 text".
// The reader splits the received bytes into lines ("\r\n", or a lone "\n")
// and the lines into replies. A line longer than the limit is an error, never
// split into two, and so is a reply of more lines or bytes than the limits:
// a server could otherwise make the client hold any amount of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/errors.h"

namespace ftp {

// The longest reply line the client takes, without its line break.
inline constexpr size_t kMaxReplyLine = 16384;
// The most lines, and the most bytes (line breaks included), of one reply.
inline constexpr size_t kMaxReplyLines = 1000;
inline constexpr size_t kMaxReplyBytes = 64 * 1024;

struct Reply {
  int code = 0;
  std::vector<std::string> lines;  // as received, line breaks removed
  // The last line, for messages.
  std::string Text() const { return lines.empty() ? std::string() : lines.back(); }
};

// What a 227 reply names: "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)";
// the parentheses are optional, the six numbers are not.
struct PassiveAddress {
  std::string host;  // "h1.h2.h3.h4"
  uint16_t port = 0;
};
std::optional<PassiveAddress> ParsePassiveReply(const std::string& text);

// The number of a 213 reply to SIZE; nullopt when it cannot be read.
std::optional<int64_t> ParseSizeReply(const std::string& text);

class ReplyReader {
 public:
  // Adds bytes as they arrive from the control connection.
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole reply when the bytes fed so far hold one. Throws
  // EFtpProtocolError for a malformed or over-long line, and for a reply
  // over the limits.
  std::optional<Reply> Next();
  // No byte is waiting to be taken: nothing came after the last reply.
  bool Idle() const { return buffer_.empty() && !multiLine_; }

 private:
  // The next whole line, without its line break; size is the bytes it
  // took, line break included.
  std::optional<std::string> NextLine(size_t& size);
  // Takes one line of size bytes as received; true when it completes the
  // reply.
  bool TakeLine(std::string line, size_t size);

  std::string buffer_;  // bytes not yet taken as lines
  Reply pending_;     // a multi-line reply being read
  size_t pendingBytes_ = 0;
  bool multiLine_ = false;
};

}  // namespace ftp
