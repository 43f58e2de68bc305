// velmora.ini in the current directory: what the demo host library answers.
//
//   [velmora]
//   mode=3
//   request=line one\nline two
//   upload=a.txt;data\b.dat
//   reboot=yes
//   backup=1
//   after_update=1
//
// mode (0 to 255) is what beforeUpdate gives; request its request text, where
// the two characters \n stand for a line break; upload the file names, ";"
// between them, handed over one per line; reboot what getSysparameter
// ("reboot") returns; backup what imp_or_exp returns after its backup;
// after_update (0 or 1) what afterUpdate returns. Lines starting with ";" or
// "#" are comments. The file is UTF-8; the values are handed over in GBK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

struct Settings {
  uint8_t mode = 0;
  std::string request;  // GBK, each \n of the file turned into "\r\n"
  std::string upload;   // GBK, each name followed by "\r\n"
  std::string reboot = "no";
  int32_t backup = 1;
  uint8_t afterUpdate = 1;
};

// The settings of the file, a missing key taking its default; nothing when
// the file is absent. A mode that is not a number from 0 to 255 gives mode 0
// with a request text that says so, so that the updater shows why it ends.
// An unreadable backup or after_update value keeps its default.
std::optional<Settings> ReadSettings(const char* fileName = "velmora.ini");

}  // namespace velmora
