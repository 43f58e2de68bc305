// The command line of zip-extract.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace zip_extract {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;        // the command line is wrong
constexpr int kExitBadArchive = 2;   // the archive cannot be read

constexpr const char* kUsage =
    "usage: zip-extract -l ARCHIVE\n"
    "  -l   list the entries: size, method, compressed size, date and time,\n"
    "       CRC-32, E for an encrypted entry, name (one line each, TAB-separated)\n";

struct Options {
  bool list = false;
  std::string archive;  // as given (the system's path)
};

class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The words after the program name; UsageError with the reason when they
// do not form a command.
Options ParseOptions(const std::vector<std::string>& words);

}  // namespace zip_extract
