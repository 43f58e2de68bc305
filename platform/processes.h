// The running processes, as the product's main program is looked for and
// ended: a snapshot of /proc on Linux, a Toolhelp snapshot on Windows,
// matched by executable name. On Windows the snapshot names each process by
// its file name alone, and TerminateProcess ends it.
//
// On Linux:
// A process matches a wanted name when, compared in ASCII upper case, the
// name equals the whole of its executable's path or the file-name part of
// it (the text after the last "/", "\" or ":"). Both the executable file
// (/proc/<pid>/exe) and the first word of its command line are looked at:
// a program started through a loader (Wine, a script interpreter) shows its
// own name only in the command line, and a program whose file was replaced
// while it runs shows its file as " (deleted)".
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// The ids of the processes that match name (GBK; the product's names are
// ASCII), in /proc order. Processes that end while the snapshot is taken,
// and zombies, which have neither an executable nor a command line, do not
// match.
std::vector<pid_t> FindProcesses(const std::string& name);

// True when at least one running process matches name.
bool isProcessRunning(const std::string& name);

// Ends every process that matches name with SIGKILL, without waiting for it
// to go. True when the last attempt succeeded (false when none matched).
bool killProcess(const std::string& name);

}  // namespace platform
