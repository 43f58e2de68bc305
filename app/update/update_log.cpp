/*
 * Keeps one process-wide log behind a shared pointer that Start replaces and Stop clears under
 * startMutex. Write copies that pointer under the lock and appends outside it, so a concurrent
 * Stop cannot free the log in the middle of a line. Say and TransferDetails build their text on
 * top of Write.
 */
#include "app/update/update_log.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#include "app/update/installation_paths.h"
#include "platform/append_log.h"
#include "platform/printable.h"

namespace app::update_log {

namespace {

constexpr char kLogName[] = "update.log";
// Rotation size given to TAppendLog: 1024 * 1024 = 1,048,576 bytes.
constexpr int64_t kRotateAt = 1024 * 1024;

std::mutex startMutex;
std::shared_ptr<platform::TAppendLog> current;

std::shared_ptr<platform::TAppendLog> Current() {
  std::lock_guard lock(startMutex);
  return current;
}

}  // namespace

void Start(const std::string& installDir, bool enabled) {
  std::lock_guard lock(startMutex);
  // With enabled false the pointer is cleared, so a later Start can also turn a running log off.
  current = enabled ? std::make_shared<platform::TAppendLog>(UpdaterDirOf(UpdateFileDirOf(installDir)) + kLogName,
                                                             kRotateAt)
                    : nullptr;
}

void Stop() {
  std::lock_guard lock(startMutex);
  current.reset();
}

void Write(const std::string& event, const std::string& details) {
  std::shared_ptr<platform::TAppendLog> log = Current();
  if (!log) return;
  // A log that cannot be written is let go: the update goes on.
  log->Append(platform::LocalTimestamp(std::time(nullptr)) + " " + std::to_string(::getpid()) + " " +
              platform::Printable(event + ": " + details));
}

std::string Shown(const std::string& gbk) { return platform::PrintableGbk(gbk); }

std::string TransferDetails(const std::string& gbkName, int64_t bytes, int64_t resumedFrom, double seconds) {
  char figures[128];
  std::snprintf(figures, sizeof figures, ", %lld bytes, resumed from %lld, %.2f s, %.1f KB/s",
                static_cast<long long>(bytes), static_cast<long long>(resumedFrom), seconds,
                seconds > 0 ? static_cast<double>(bytes) / 1024.0 / seconds : 0.0);
  return Shown(gbkName) + figures;
}

void Say(const std::string& event, const std::string& text) {
  // The same escaped text goes to standard error and to the log.
  std::string shown = platform::Printable(text);
  std::fprintf(stderr, "update: %s\n", shown.c_str());
  Write(event, shown);
}

}  // namespace app::update_log
