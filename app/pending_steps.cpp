#include "app/pending_steps.h"

#include <QTimer>
#include <cstdio>

#include "app/form.h"
#include "platform/errors.h"

namespace app {

void NotBuiltInfoExchange::Open(TformUpdate& form) {
  std::fprintf(stderr, "update: the exchange with the update-information server is not built in this version\n");
  // A socket's outcome arrives as an event after the main loop has started;
  // this failure does too.
  QTimer::singleShot(0, &form, [&form] { form.ReportInfoExchangeFailure(); });
}

void NotBuiltFileServer::Connect(TformUpdate&) {
  std::fprintf(stderr, "update: the file-server transfer is not built in this version\n");
  throw platform::Exception("the file-server transfer is not built in this version");
}

}  // namespace app
