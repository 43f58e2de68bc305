// The lines of the request to the update-information server: the request
// token line, then the lines of the host library's request text. The request
// keeps every line of the text, empty lines inside it included, but ends
// right after the last character above 0x20, followed by one "\r\n"; a lone
// "\r" or "\n" of the text becomes a line break of its own.
#pragma once

#include <string>

#include "platform/string_list.h"

namespace app {

platform::TStringList BuildRequestLines(const std::string& token, const std::string& requestText);

}  // namespace app
