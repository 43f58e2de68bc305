// Processes on Windows: a Toolhelp snapshot, matched by executable name,
// and TerminateProcess.
#include "platform/processes.h"

#include "platform/text.h"
#include "platform/win32/wide.h"
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace platform {

std::vector<pid_t> FindProcesses(const std::string& name) {
  std::string wanted = AnsiUpperCase(name);
  std::vector<pid_t> found;
  win32::OwnedHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid()) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more; more = ::Process32NextW(snapshot.Get(), &entry)) {
    // szExeFile is the file name alone.
    if (AnsiUpperCase(win32::Narrow(entry.szExeFile)) == wanted)
      found.push_back(static_cast<pid_t>(entry.th32ProcessID));
  }
  return found;
}

bool isProcessRunning(const std::string& name) { return !FindProcesses(name).empty(); }

bool killProcess(const std::string& name) {
  bool lastSucceeded = false;
  for (pid_t id : FindProcesses(name)) {
    win32::OwnedHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id)));
    lastSucceeded = process.Valid() && ::TerminateProcess(process.Get(), 1);
  }
  return lastSucceeded;
}

}  // namespace platform
