#include "host/call_log.h"

#include <fstream>

#include "platform/encoding.h"
#include "platform/text.h"

namespace velmora {

void LogCall(const char* exportName, const std::string& argument) {
  // The log only records the calls: a log that cannot be written must not
  // change what the export answers, so a failure here is not reported.
  std::ofstream log("velmora.log", std::ios::binary | std::ios::app);
  log << exportName << '\t' << platform::EscapeAsLine(platform::GbkToUtf8(argument)) << '\n';
}

}  // namespace velmora
