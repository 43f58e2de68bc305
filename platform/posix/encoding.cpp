#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/four_byte_codes.h"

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

}  // namespace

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

}  // namespace platform
