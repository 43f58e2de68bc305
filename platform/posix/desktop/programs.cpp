#include "platform/desktop/programs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"

namespace platform {

std::optional<std::string> FindFileIgnoringCase(const std::string& directory, const std::string& name) {
  std::string folder = IncludeTrailingBackslash(directory);
  std::error_code error;
  std::vector<std::string> matches;
  for (std::filesystem::directory_iterator it(ToOsPath(folder), error), end; !error && it != end;
       it.increment(error)) {
    std::error_code notAFile;
    if (!it->is_regular_file(notAFile)) continue;
    std::string entry = FromOsPath(it->path().filename().string());
    if (entry == name) return folder + entry;
    if (AnsiSameText(entry, name)) matches.push_back(entry);
  }
  if (matches.empty()) return std::nullopt;
  return folder + *std::min_element(matches.begin(), matches.end());
}

bool StartDetached(const std::string& path) {
  // Everything the children need is prepared before fork: after it only
  // async-signal-safe calls are allowed in a threaded program.
  std::string osPath = ToOsPath(path);
  char* const argv[] = {osPath.data(), nullptr};

  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // The intermediate child starts the program and ends at once, so the
    // program is adopted by init and nobody has to reap it.
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::execv(argv[0], argv);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
