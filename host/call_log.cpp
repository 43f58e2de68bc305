#include "host/call_log.h"

#include <fstream>

#include "platform/encoding.h"

namespace velmora {

namespace {

// A backslash is doubled, so that a path such as "data\new.txt" cannot be
// read back as a line break.
std::string Escape(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\r': escaped += "\\r"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace

void LogCall(const char* exportName, const std::string& argument) {
  // The log only records the calls: a log that cannot be written must not
  // change what the export answers, so a failure here is not reported.
  std::ofstream log("velmora.log", std::ios::binary | std::ios::app);
  log << exportName << '\t' << Escape(platform::GbkToUtf8(argument)) << '\n';
}

}  // namespace velmora
