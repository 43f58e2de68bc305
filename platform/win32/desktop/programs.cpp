// Starting a program on Windows: CreateProcessW, detached from this
// console, in the caller's current directory.
#include "platform/desktop/programs.h"

#include <algorithm>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"
#include "platform/win32/wide.h"

namespace platform {

// Windows names compare without regard to case already; the exact name is
// still preferred, as on Linux, so both systems give the same answer.
std::optional<std::string> FindFileIgnoringCase(const std::string& directory, const std::string& name) {
  std::string folder = IncludeTrailingBackslash(directory);
  std::vector<std::string> matches;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(win32::SystemPath(folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    std::string entry = win32::Narrow(found.cFileName);
    if (AnsiSameText(entry, name)) matches.push_back(entry);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  if (matches.empty()) return std::nullopt;
  if (std::find(matches.begin(), matches.end(), name) != matches.end()) return folder + name;
  return folder + *std::min_element(matches.begin(), matches.end());
}

bool StartDetached(const std::string& path) {
  std::wstring program = win32::SystemPath(path);
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process))
    return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

}  // namespace platform
