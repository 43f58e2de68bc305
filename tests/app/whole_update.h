// What the end-to-end tests of a whole update share: archives made by real
// tools, the two servers of one update, and what a run printed.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/servers.h"
#include "tests/app/update_run.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace app_testing {

// An archive as the product's archives are made, on Windows: no Unix
// permission bits, the archive attribute, names in UTF-8 with their flag
// (Python's zipfile).
inline std::string ZippedOnWindows(const Files& files) {
  testing_support::ScratchDir dir;
  std::string script = "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n";
  int i = 0;
  for (const auto& [name, content] : files) {
    std::string source = dir / ("f" + std::to_string(i++));
    testing_support::WriteFile(source, content);
    script += "    info = zipfile.ZipInfo('" + name +
              "', (2024, 5, 6, 7, 8, 10))\n"
              "    info.create_system = 0\n    info.external_attr = 0x20\n"
              "    info.compress_type = zipfile.ZIP_DEFLATED\n"
              "    z.writestr(info, open('" +
              source + "', 'rb').read())\n";
  }
  testing_support::WriteFile(dir / "make.py", script);
  auto made = testing_support::RunCommand("/usr/bin/python3 make.py a.zip", dir.Path());
  if (made.exitCode != 0) qWarning("python3 failed: %s", made.output.c_str());
  return testing_support::ReadFile(dir / "a.zip");
}

inline std::string Read(const Installation& at, const std::string& name) { return at.install.Read(name); }

// The servers of one update: the update-information server names the
// archives, the file server holds them.
struct Servers {
  explicit Servers(const std::vector<std::pair<std::string, std::string>>& archives,
                   const FtpServerOptions& options = {})
      : ftp(options), info(Names(archives)) {
    for (const auto& [name, bytes] : archives) ftp.PutArchive(name, bytes);
  }
  static std::string Names(const std::vector<std::pair<std::string, std::string>>& archives) {
    std::string names;
    for (const auto& archive : archives) names += archive.first + "\r\n";
    return names;
  }
  std::string Ini() const { return info.IniSection() + ftp.IniSection(); }
  FtpServer ftp;
  InfoServer info;
};

inline bool SaysStatus(const Run& run, const std::string& status) {
  return run.output.find("status: " + status + "\n") != std::string::npos;
}

}  // namespace app_testing
