/*
 * Looks for processes by name by walking /proc, where each numeric directory is one process, and
 * reading each one's executable link and first command-line word. FindProcesses compares both
 * against the wanted name, converted to UTF-8 and upper-cased once. The other two functions build
 * on its list of ids.
 */
#include "platform/processes.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/encoding.h"
#include "platform/text.h"

namespace platform {

namespace {

constexpr char kProcRoot[] = "/proc";

// The text after the last "/", "\" or ":". None of these bytes occurs inside
// a UTF-8 multi-byte character, so the split is safe on the OS's names.
std::string LastPathComponent(const std::string& path) {
  size_t last = path.find_last_of("/\\:");
  return last == std::string::npos ? path : path.substr(last + 1);
}

bool NameMatches(const std::string& executable, const std::string& wantedUpper) {
  if (executable.empty()) return false;
  return AnsiUpperCase(LastPathComponent(executable)) == wantedUpper || AnsiUpperCase(executable) == wantedUpper;
}

std::string ExecutableOf(const std::filesystem::path& process) {
  std::error_code error;
  // A process that has ended, or a zombie, gives an error here; the empty string returned then
  // matches nothing.
  std::filesystem::path target = std::filesystem::read_symlink(process / "exe", error);
  return error ? std::string() : target.string();
}

// The command line's first word: the bytes up to the first zero.
std::string FirstCommandWordOf(const std::filesystem::path& process) {
  std::ifstream in(process / "cmdline", std::ios::binary);
  std::string word;
  std::getline(in, word, '\0');
  return word;
}

bool IsProcessId(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::vector<pid_t> FindProcesses(const std::string& name) {
  // Converted and upper-cased once, so each process costs only the upper-casing of its own names.
  std::string wantedUpper = AnsiUpperCase(GbkToUtf8(name));
  std::vector<pid_t> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(kProcRoot, error), end; !error && it != end; it.increment(error)) {
    std::string id = it->path().filename().string();
    // Skips /proc entries that are not processes, such as self or cpuinfo.
    if (!IsProcessId(id)) continue;
    if (NameMatches(ExecutableOf(it->path()), wantedUpper) ||
        NameMatches(FirstCommandWordOf(it->path()), wantedUpper))
      found.push_back(static_cast<pid_t>(std::stol(id)));
  }
  return found;
}

bool isProcessRunning(const std::string& name) { return !FindProcesses(name).empty(); }

bool killProcess(const std::string& name) {
  bool lastSucceeded = false;
  // Every match gets SIGKILL, but each result overwrites the one before, so only the last kill
  // decides the return value.
  for (pid_t process : FindProcesses(name)) lastSucceeded = ::kill(process, SIGKILL) == 0;
  return lastSucceeded;
}

}  // namespace platform
