// The installation timer's tick. While the worker runs it does nothing;
// once the worker has ended it installs when every archive has arrived and
// closes the form otherwise.
#include <QTimer>
#include <cstdio>

#include "app/form.h"

namespace app {

void TformUpdate::tmr1Timer() {
  if (!TransferDone) return;
  if (DownloadedCount != 0 && DownloadedCount == DownloadList.Count()) {
    Install();
    return;
  }
  // The worker ended early, or there was nothing to download.
  CloseForm();
}

void TformUpdate::Install() {
  // Installing the archives comes with the installation step; until then the
  // run says so and ends without claiming an update.
  tmr1->stop();
  std::fprintf(stderr, "update: installing the downloaded archives is not built in this version\n");
  CloseForm();
}

}  // namespace app
