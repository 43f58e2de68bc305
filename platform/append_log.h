// A log file that several processes append to at once. Each line goes out
// in a single write on a file opened for appending, so the lines of two
// processes never mix; past a size the log is rotated, the one before kept
// as NAME.1. A log that cannot be written never stops its writer: Append
// answers false and the writer goes on.
#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class TAppendLog {
 public:
  // name is an internal path; the file is made when the first line comes.
  TAppendLog(std::string name, int64_t rotateAt);
  ~TAppendLog();
  TAppendLog(const TAppendLog&) = delete;
  TAppendLog& operator=(const TAppendLog&) = delete;

  // Appends line (without its line break) and a line break; false when the
  // line could not be written. From any thread.
  bool Append(std::string_view line);

 private:
  bool OpenLocked();
  void RotateIfFullLocked();

  std::string osName_;
  int64_t rotateAt_;
  int fd_ = -1;
  std::mutex mutex_;
};

// The local time as an ISO 8601 stamp with its offset from UTC, such as
// "2026-12-15T13:45:01+08:00".
std::string LocalTimestamp(std::time_t time);

}  // namespace platform
