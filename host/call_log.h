// velmora.log in the current directory: one line per call of an export, so
// that a check outside the updater can see what the updater handed over.
// A line is the export's name, a tab, and its text argument (GBK, written as
// UTF-8) with backslashes, carriage returns, line feeds and tabs written as
// \\, \r, \n and \t.
#pragma once

#include <string>

namespace velmora {

void LogCall(const char* exportName, const std::string& argument);

}  // namespace velmora
