#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>

namespace platform {

namespace {

// One iconv conversion descriptor, for one conversion or a run of them.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Usable()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts input, passing through unchanged every byte iconv rejects so
  // that nothing of a text is lost; complete says whether none was.
  std::string Run(std::string_view input, bool& complete) {
    complete = true;
    std::string output;
    output.reserve(input.size() * 2);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char chunk[256];
    while (inLeft > 0) {
      char* out = chunk;
      size_t outLeft = sizeof chunk;
      size_t result = iconv(cd_, &in, &inLeft, &out, &outLeft);
      output.append(chunk, static_cast<size_t>(out - chunk));
      if (result == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: keep the offending byte and go on after it.
        complete = false;
        output.push_back(*in);
        ++in;
        --inLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return output;
  }

 private:
  iconv_t cd_;
};

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string Convert(const char* to, const char* from, std::string_view input, bool& complete) {
  // ASCII is the same in GBK and UTF-8: most names need no converter at all
  // (opening one costs more than the file operation the name is for).
  complete = true;
  if (IsAscii(input)) return std::string(input);
  Converter converter(to, from);
  if (!converter.Usable()) {
    complete = false;
    return std::string(input);
  }
  return converter.Run(input, complete);
}

/*
 * A character GBK cannot hold (a Korean syllable, "ï", an emoji) is carried
 * inside the program as four bytes in the shape of GB18030's four-byte
 * codes: a byte 0x81-0xFE, a digit, a byte 0x81-0xFE, a digit.  No GBK
 * text holds that shape (a digit is never the second byte of a GBK
 * character), and none of its bytes is a separator, a colon, a dot or a
 * letter, so every scan of a GBK path passes over it unchanged.  A code
 * point above the Basic Multilingual Plane takes its GB18030 code
 * (0x90308130 on); one inside the plane is numbered from 0x85308130, a
 * range GB18030 leaves unassigned, so that no table is needed and every
 * character has a code (GB18030's own codes of that plane follow a table,
 * and some two thousand characters, such as U+01F9, have only two-byte
 * codes there that GBK lacks).
 */
constexpr uint32_t kLeadBytes = 0xFE - 0x81 + 1;                    // 126
constexpr uint32_t kCodesPerLead = 10 * kLeadBytes * 10;            // 12,600
constexpr uint32_t kPlaneCodesFrom = (0x85 - 0x81) * kCodesPerLead;  // 0x85308130
constexpr uint32_t kBeyondPlaneFrom = (0x90 - 0x81) * kCodesPerLead;  // 0x90308130
constexpr uint32_t kPlaneEnd = 0x10000;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }
bool IsFourByteLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

std::string FourByteCode(uint32_t codePoint) {
  uint32_t n = codePoint < kPlaneEnd ? kPlaneCodesFrom + codePoint : kBeyondPlaneFrom + (codePoint - kPlaneEnd);
  std::string code(4, '\0');
  code[3] = static_cast<char>('0' + n % 10);
  n /= 10;
  code[2] = static_cast<char>(0x81 + n % kLeadBytes);
  n /= kLeadBytes;
  code[1] = static_cast<char>('0' + n % 10);
  code[0] = static_cast<char>(0x81 + n / 10);
  return code;
}

// The code point of four bytes at text[at] that FourByteCode made; nothing
// for anything else (GB18030's own codes of the plane among them).
std::optional<uint32_t> FourByteCodePoint(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  auto b = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  if (!IsFourByteLead(b(0)) || !IsDigit(b(1)) || !IsFourByteLead(b(2)) || !IsDigit(b(3))) return std::nullopt;
  const uint32_t n = (((b(0) - 0x81u) * 10 + (b(1) - '0')) * kLeadBytes + (b(2) - 0x81u)) * 10 + (b(3) - '0');
  uint32_t codePoint = 0;
  if (n >= kPlaneCodesFrom && n < kPlaneCodesFrom + kPlaneEnd)
    codePoint = n - kPlaneCodesFrom;
  else if (n >= kBeyondPlaneFrom && n - kBeyondPlaneFrom <= kLastCodePoint - kPlaneEnd)
    codePoint = n - kBeyondPlaneFrom + kPlaneEnd;
  else
    return std::nullopt;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return std::nullopt;  // no character
  return codePoint;
}

std::string Utf8Of(uint32_t codePoint) {
  std::string out;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

}  // namespace

Utf8Character NextUtf8Character(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return {0, 0};
  uint32_t codePoint = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    codePoint = (codePoint << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are no characters.
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[length] || codePoint > kLastCodePoint || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return {0, 0};
  return {codePoint, length};
}

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    Utf8Character character = NextUtf8Character(text, at);
    if (character.length == 0) return false;
    at += character.length;
  }
  return true;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string output;
  bool complete = true;
  size_t plain = 0;  // start of the GBK text not converted yet
  for (size_t i = 0; i < gbk.size();) {
    if (!IsDbcsLeadByte(static_cast<unsigned char>(gbk[i]))) {
      ++i;
      continue;
    }
    std::optional<uint32_t> codePoint = FourByteCodePoint(gbk, i);
    if (!codePoint) {
      i += IsDbcsPairAt(gbk, i) ? 2 : 1;  // a double-byte character, or a lead byte iconv will keep
      continue;
    }
    output += Convert("UTF-8", "GBK", gbk.substr(plain, i - plain), complete);
    output += Utf8Of(*codePoint);
    i += 4;
    plain = i;
  }
  if (plain < gbk.size()) output += Convert("UTF-8", "GBK", gbk.substr(plain), complete);
  return output;
}

std::string Utf8ToGbk(std::string_view utf8, bool* ok) {
  bool allConverted = true;
  std::string result = Convert("GBK", "UTF-8", utf8, allConverted);
  if (ok) *ok = true;
  if (allConverted) return result;
  // Character by character: one GBK cannot hold takes its four-byte code,
  // and a byte that begins no UTF-8 character is kept as it is.
  Converter toGbk("GBK", "UTF-8");
  std::string output;
  for (size_t i = 0; i < utf8.size();) {
    Utf8Character character = NextUtf8Character(utf8, i);
    if (character.length == 0) {
      if (ok) *ok = false;
      output += utf8[i++];
      continue;
    }
    bool converted = false;
    std::string piece = toGbk.Usable() ? toGbk.Run(utf8.substr(i, character.length), converted) : std::string();
    output += converted ? piece : FourByteCode(character.codePoint);
    i += character.length;
  }
  return output;
}

size_t LastDelimiter(std::string_view delimiters, std::string_view text) {
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (IsDbcsPairAt(text, i)) {
      ++i;  // the second byte of a double-byte character is never a delimiter
      continue;
    }
    if (delimiters.find(static_cast<char>(byte)) != std::string_view::npos) found = i;
  }
  return found;
}

namespace {
CodePageConversion oemToAnsi = nullptr;
}

void SetOemToAnsiConversion(CodePageConversion conversion) { oemToAnsi = conversion; }

void OemToAnsi(std::string& text) {
  if (oemToAnsi) oemToAnsi(text);
}

}  // namespace platform
