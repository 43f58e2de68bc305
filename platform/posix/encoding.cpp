#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>

namespace platform {

namespace {

// Converts with iconv, passing through unchanged every byte iconv rejects so
// that nothing of a name is lost.
std::string Convert(const char* to, const char* from, std::string_view input, bool* ok) {
  if (ok) *ok = true;
  // ASCII is the same in GBK and UTF-8: most names need no converter at all
  // (opening one costs more than the file operation the name is for).
  bool ascii = true;
  for (char c : input) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(input);
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (ok) *ok = false;
    return std::string(input);
  }
  std::string output;
  output.reserve(input.size() * 2);
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char chunk[256];
  while (inLeft > 0) {
    char* out = chunk;
    size_t outLeft = sizeof chunk;
    size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    output.append(chunk, static_cast<size_t>(out - chunk));
    if (result == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: keep the offending byte and go on after it.
      if (ok) *ok = false;
      output.push_back(*in);
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return output;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) { return Convert("UTF-8", "GBK", gbk, nullptr); }

std::string Utf8ToGbk(std::string_view utf8, bool* ok) {
  // A character GBK cannot hold keeps its bytes: convert character by
  // character where a whole-string conversion fails.
  bool allConverted = true;
  std::string result = Convert("GBK", "UTF-8", utf8, &allConverted);
  if (allConverted) {
    if (ok) *ok = true;
    return result;
  }
  if (ok) *ok = false;
  std::string output;
  size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length > utf8.size()) length = utf8.size() - i;
    std::string_view character = utf8.substr(i, length);
    bool converted = false;
    std::string piece = Convert("GBK", "UTF-8", character, &converted);
    output += converted ? piece : std::string(character);
    i += length;
  }
  return output;
}

}  // namespace platform
