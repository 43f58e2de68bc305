/*
 * Passes each report of the transfer worker either straight to the session or, through Queue, as a
 * functor posted to the form's thread. Started, Downloaded and Done write the session at once on
 * the worker's thread, and every other report is queued. Ask shows its box only while no stop is
 * requested, and it runs answered either way.
 */
#include "app/ui/worker_report.h"

#include <QMetaObject>

#include "app/ui/form.h"
#include "app/update/texts.h"
#include "app/update/update_session.h"

namespace app {

void QueuedReport::Queue(std::function<void()> call) {
  QMetaObject::invokeMethod(&form_, std::move(call), Qt::QueuedConnection);
}

void QueuedReport::Started() {
  session_.TransferStarted();
  Queue([this] { session_.StartTimer(); });
}

void QueuedReport::Counting(int number, int total) {
  Queue([this, text = texts::TransferStatus(number, total)] { session_.SetStatus(text); });
}

void QueuedReport::Transferring(const std::string& name, int32_t size) {
  Queue([this, name, size] { session_.Transferring(name, size); });
}

void QueuedReport::WorkBegin(int64_t countMax) {
  Queue([this, countMax] { form_.idftp1WorkBegin(countMax); });
}

void QueuedReport::Work(int64_t count) {
  Queue([this, count] { form_.idftp1Work(count); });
}

void QueuedReport::WorkEnd() {
  Queue([this] { form_.idftp1WorkEnd(); });
}

void QueuedReport::Downloaded() { session_.ArchiveDownloaded(); }

void QueuedReport::Ask(const std::string& text, const std::string& caption, uint32_t flags,
                       const WorkerControl& worker, std::function<void()> answered) {
  // worker is captured by reference, so it must outlive this queued call.
  Queue([this, text, caption, flags, &worker, answered = std::move(answered)] {
    if (!worker.StopRequested()) form_.Ask(text, caption, flags, BoxOwner::kApplication);
    answered();
  });
}

void QueuedReport::Done() { session_.TransferFinished(); }

}  // namespace app
