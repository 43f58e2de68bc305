#include "platform/four_byte_codes.h"

namespace platform {

namespace {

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

}  // namespace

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

}  // namespace platform
