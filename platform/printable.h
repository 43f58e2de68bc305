// Text from outside (archives, servers) made safe to print or log: names may
// hold escape sequences that would otherwise move the cursor, rewrite lines
// or retitle the user's terminal, and line breaks that would forge lines.
#pragma once

#include <string>

namespace platform {

// utf8 with every control character (C0, DEL, C1) and every byte that is
// not part of a well-formed UTF-8 character written as \xNN, byte by byte.
std::string Printable(const std::string& utf8);

// A text of the program's own code page (a name from a server, a host
// library or an archive) as printable UTF-8.
std::string PrintableGbk(const std::string& gbk);

}  // namespace platform
