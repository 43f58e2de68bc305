// The program entry: the run mode, the form, the main loop.
#pragma once

#include <string>
#include <vector>

#include "app/ui/ui_services.h"

namespace app {

// True when the first parameter is exactly "0" (silent) or "1"
// (interactive); any other first parameter, or none, ends the updater at once.
bool IsRunMode(const std::vector<std::string>& parameters);

// Runs the updater on the QApplication that exists: creates the form (which
// runs FormCreate), shows it in an interactive run and runs the main loop
// until the application is told to end. parameters are those after the
// program name (GBK). Returns the exit code.
int RunUpdater(const std::vector<std::string>& parameters, const UpdaterServices& services);

}  // namespace app
