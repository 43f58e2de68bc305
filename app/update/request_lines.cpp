/*
 * Builds the request's lines: the token line, then the host library's request text.
 */
#include "app/update/request_lines.h"

namespace app {

platform::TStringList BuildRequestLines(const std::string& token, const std::string& requestText) {
  platform::TStringList lines;
  lines.SetText(token + "\r\n" + requestText);
  std::string text = lines.Text();
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.pop_back();
  // Splitting again after the trim drops trailing empty lines but keeps empty lines inside the
  // text.
  lines.SetText(text);
  return lines;
}

}  // namespace app
