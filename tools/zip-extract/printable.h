// Text from an archive made safe to print: names may hold escape sequences
// that would otherwise move the cursor, rewrite lines or retitle the
// user's terminal.
#pragma once

#include <string>

namespace zip_extract {

// utf8 with every control character (C0, DEL, C1) and every byte that is
// not part of a well-formed UTF-8 character written as \xNN, byte by byte.
std::string Printable(const std::string& utf8);

}  // namespace zip_extract
