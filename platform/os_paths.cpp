#include "platform/paths.h"

#include <unistd.h>

#include <climits>

#include "platform/encoding.h"

namespace platform {

namespace {

// Replaces one separator byte by another, leaving the second bytes of
// double-byte characters alone.
std::string ReplaceSeparators(std::string text, char from, char to, bool doubleByteAware) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (doubleByteAware && IsDbcsPairAt(text, i)) {
      ++i;
      continue;
    }
    if (text[i] == from) text[i] = to;
  }
  return text;
}

}  // namespace

std::string ToOsPath(std::string_view internalPath) {
  // The separators are found in the internal form, where the rest of the
  // program finds them. Replacing them after the conversion would split a
  // character that iconv cannot convert (its user-defined area, such as A1 5C)
  // at its second byte, and the file would land in another directory than
  // the one the program checked.
  return GbkToUtf8(ReplaceSeparators(std::string(internalPath), '\\', '/', true));
}

std::string FromOsPath(std::string_view osPath) {
  return Utf8ToGbk(ReplaceSeparators(std::string(osPath), '/', '\\', false));
}

std::string GetCurrentDir() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "\\";
  return FromOsPath(buffer);
}

}  // namespace platform
