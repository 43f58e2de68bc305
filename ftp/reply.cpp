#include "ftp/reply.h"

namespace ftp {

namespace {

constexpr size_t kCodeLength = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code of a line that starts a reply; nullopt when the line does not
// start with three digits followed by a space, a "-" or nothing.
std::optional<int> CodeOf(const std::string& line) {
  if (line.size() < kCodeLength || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return std::nullopt;
  if (line.size() > kCodeLength && line[kCodeLength] != ' ' && line[kCodeLength] != '-') return std::nullopt;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

std::string Shortened(const std::string& line) {
  constexpr size_t kShown = 80;
  return line.size() <= kShown ? line : line.substr(0, kShown) + "...";
}

// Reads a decimal number at text[at] of at most maxDigits digits.
std::optional<int64_t> NumberAt(const std::string& text, size_t& at, size_t maxDigits) {
  size_t begin = at;
  int64_t value = 0;
  while (at < text.size() && IsDigit(text[at]) && at - begin < maxDigits) value = value * 10 + (text[at++] - '0');
  if (at == begin || (at < text.size() && IsDigit(text[at]))) return std::nullopt;
  return value;
}

}  // namespace

std::optional<PassiveAddress> ParsePassiveReply(const std::string& text) {
  constexpr size_t kByteDigits = 3;
  constexpr int kNumbers = 6;
  // The six numbers are the first run of digits after the code.
  size_t at = text.find_first_of("0123456789", text.size() > kCodeLength ? kCodeLength : text.size());
  if (at == std::string::npos) return std::nullopt;
  int64_t numbers[kNumbers] = {};
  for (int i = 0; i < kNumbers; ++i) {
    if (i > 0 && (at >= text.size() || text[at++] != ',')) return std::nullopt;
    std::optional<int64_t> number = NumberAt(text, at, kByteDigits);
    if (!number || *number > 255) return std::nullopt;
    numbers[i] = *number;
  }
  PassiveAddress address;
  address.host = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]) +
                 "." + std::to_string(numbers[3]);
  address.port = static_cast<uint16_t>(numbers[4] * 256 + numbers[5]);
  if (address.port == 0) return std::nullopt;
  return address;
}

std::optional<int64_t> ParseSizeReply(const std::string& text) {
  constexpr size_t kMaxDigits = 18;  // stays inside 64 bits
  size_t at = kCodeLength + 1;       // "213 "
  if (text.size() <= at) return std::nullopt;
  std::optional<int64_t> size = NumberAt(text, at, kMaxDigits);
  if (!size || (at < text.size() && text[at] != ' ')) return std::nullopt;
  return size;
}

std::optional<std::string> ReplyReader::NextLine(size_t& size) {
  size_t end = buffer_.find('\n');
  size_t length = end == std::string::npos ? buffer_.size() : end;
  if (length > 0 && buffer_[length - 1] == '\r') --length;  // a "\r" at the end may await its "\n"
  // A line already over the limit is refused before its end arrives.
  if (length > kMaxReplyLine)
    throw EFtpProtocolError("the server sent a reply line of more than " + std::to_string(kMaxReplyLine) +
                            " bytes");
  if (end == std::string::npos) return std::nullopt;
  std::string line = buffer_.substr(0, length);
  size = end + 1;
  buffer_.erase(0, size);
  return line;
}

bool ReplyReader::TakeLine(std::string line, size_t size) {
  if (!multiLine_) {
    std::optional<int> code = CodeOf(line);
    if (!code) throw EFtpProtocolError("the server sent a malformed reply: " + Shortened(line));
    pending_.code = *code;
    multiLine_ = line.size() > kCodeLength && line[kCodeLength] == '-';
    pending_.lines.push_back(std::move(line));
    pendingBytes_ = size;
    return !multiLine_;
  }
  pendingBytes_ += size;
  if (pending_.lines.size() >= kMaxReplyLines || pendingBytes_ > kMaxReplyBytes)
    throw EFtpProtocolError("the server sent a reply of more than " + std::to_string(kMaxReplyLines) +
                            " lines or " + std::to_string(kMaxReplyBytes) + " bytes");
  // Inside a multi-line reply any line may come; the reply ends with the
  // first line that starts with its code and a space (or is the code alone).
  bool last = CodeOf(line) == pending_.code && (line.size() == kCodeLength || line[kCodeLength] == ' ');
  pending_.lines.push_back(std::move(line));
  if (last) multiLine_ = false;
  return last;
}

std::optional<Reply> ReplyReader::Next() {
  size_t size = 0;
  while (std::optional<std::string> line = NextLine(size)) {
    if (TakeLine(std::move(*line), size)) {
      Reply reply = std::move(pending_);
      pending_ = Reply();
      return reply;
    }
  }
  return std::nullopt;
}

}  // namespace ftp
