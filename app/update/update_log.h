// The support log of every run, for the vendor's support desk: one line per
// event in updatefile/.updater/update.log, appended by every run, in UTF-8,
// each line the local time and the run's process id first:
//
//   2026-12-15T13:45:01+08:00 4711 download: patch1.zip, 61248 bytes, ...
//
// Names are escaped (\xNN for control bytes), the log never holds a
// password or a file's contents, and a log that cannot be written never
// stops an update. It lies in the updater's own folder, out of the
// archives' reach; past 1 MB it is rotated, keeping update.log.1.
#pragma once

#include <cstdint>
#include <string>

namespace app {

namespace update_log {

// Starts the log of the installation in installDir (InstallDir); with
// enabled false nothing is written. Until then, and after Stop, lines go
// nowhere.
void Start(const std::string& installDir, bool enabled);
void Stop();

// One event: "event: details" (details UTF-8; control bytes are escaped
// here). From any thread.
void Write(const std::string& event, const std::string& details);

// A name or text of the program's own code page, made fit for a line.
std::string Shown(const std::string& gbk);

// The details of one upload or download: "NAME, BYTES bytes, resumed from
// OFFSET, SECONDS s, RATE KB/s".
std::string TransferDetails(const std::string& gbkName, int64_t bytes, int64_t resumedFrom, double seconds);

// Said on standard error ("update: " and text) and logged as an event line
// with the same text (UTF-8).
void Say(const std::string& event, const std::string& text);

}  // namespace update_log

// A failure with its reason, on standard error and in the log.
inline void ReportFailure(const std::string& text) { update_log::Say("failure", text); }

}  // namespace app
