// A section of an INI file (update.ini, velmora.ini) as the tests write one:
//   IniSection("ftp", {{"port", "2121"}, {"user", "demo"}})
// gives "[ftp]\nport=2121\nuser=demo\n". Values go in as they stand: one
// that holds ";" or "," must bring its own quotes (Qt's INI rules).
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace testing_support {

inline std::string IniSection(const std::string& name,
                              std::initializer_list<std::pair<std::string, std::string>> keys) {
  std::string text = "[" + name + "]\n";
  for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
  return text;
}

}  // namespace testing_support
