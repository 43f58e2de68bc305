// update: the 砚溪 updater. Started by the main program in the installation
// directory with "0" (silent) or "1" (interactive).
#include <QApplication>
#include <string>
#include <vector>

#include "app/default_services.h"
#include "app/entry.h"
#include "app/ui/translations.h"
#include "platform/encoding.h"

int main(int argc, char** argv) {
  std::vector<std::string> parameters;
  for (int i = 1; i < argc; ++i) parameters.push_back(platform::Utf8ToGbk(argv[i]));
  // Checked before Qt starts, so that a wrong parameter ends the program
  // even where no display could be opened.
  if (!app::IsRunMode(parameters)) return 0;
  QApplication application(argc, argv);
  app::LoadChineseTranslation(application);
  return app::RunUpdater(parameters, app::DefaultServices());
}
