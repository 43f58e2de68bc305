#include "platform/date_time.h"

#include <cmath>

#include "platform/errors.h"

namespace platform {

namespace {

constexpr double kUnixEpochAsDateTime = 25569.0;  // 1 January 1970

// The C library's thread-safe local time, whose name and argument order
// differ between the two systems.
tm LocalTime(time_t time) {
  tm local{};
#ifdef _WIN32
  localtime_s(&local, &time);
#else
  localtime_r(&time, &local);
#endif
  return local;
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    return false;
  result = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
  return true;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  int y = year - 1;
  int dayOfYear = day;
  for (int m = 1; m < month; ++m) dayOfYear += DaysInMonth(year, m);
  result = y * 365.0 + y / 4 - y / 100 + y / 400 + dayOfYear - 693594.0;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result = 0;
  if (!TryEncodeDate(year, month, day, result)) throw EConvertError("Invalid argument to date encode");
  return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime result = 0;
  if (!TryEncodeTime(hour, minute, second, millisecond, result)) throw EConvertError("Invalid argument to time encode");
  return result;
}

bool TryDosDateTimeToDateTime(uint32_t dosDateTime, TDateTime& result) {
  DosDateTimeFields f = SplitDosDateTime(dosDateTime);
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(f.year, f.month, f.day, date) || !TryEncodeTime(f.hour, f.minute, f.second, 0, time)) return false;
  result = date + time;
  return true;
}

TDateTime DosDateTimeToDateTime(uint32_t dosDateTime) {
  DosDateTimeFields f = SplitDosDateTime(dosDateTime);
  return EncodeDate(f.year, f.month, f.day) + EncodeTime(f.hour, f.minute, f.second, 0);
}

TDateTime UnixTimeToDateTime(const timespec& time) {
  return kUnixEpochAsDateTime + (static_cast<double>(time.tv_sec) + time.tv_nsec / 1e9) / 86400.0;
}

uint32_t UnixTimeToDosDateTime(time_t time) {
  tm local = LocalTime(time);
  int year = local.tm_year + 1900;
  if (year < 1980) return PackDosDateTime({1980, 1, 1, 0, 0, 0});
  if (year > 2107) return PackDosDateTime({2107, 12, 31, 23, 59, 58});
  return PackDosDateTime({year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

namespace {

time_t ConvertDosDateTime(uint32_t dosDateTime) {
  TDateTime check = 0;
  if (!TryDosDateTimeToDateTime(dosDateTime, check)) return -1;
  DosDateTimeFields f = SplitDosDateTime(dosDateTime);
  tm local{};
  local.tm_year = f.year - 1900;
  local.tm_mon = f.month - 1;
  local.tm_mday = f.day;
  local.tm_hour = f.hour;
  local.tm_min = f.minute;
  local.tm_sec = f.second;
  local.tm_isdst = -1;
  return mktime(&local);
}

}  // namespace

// The entries of an archive mostly share a few times, and each conversion
// through the C library looks at the time zone file again: the last one is
// kept, per thread.
time_t DosDateTimeToUnixTime(uint32_t dosDateTime) {
  thread_local uint32_t lastDosDateTime = 0;
  thread_local time_t lastTime = -1;
  if (lastTime != -1 && dosDateTime == lastDosDateTime) return lastTime;
  time_t time = ConvertDosDateTime(dosDateTime);
  lastDosDateTime = dosDateTime;
  lastTime = time;
  return time;
}

// Archives from broken tools carry impossible dates (day 0, hour 31); the
// file system would refuse them, so each field is clamped to its range. A
// valid value comes back bit for bit, including its odd-second rounding.
uint32_t FixDosDateTime(uint32_t value) {
  DosDateTimeFields fields = SplitDosDateTime(value);
  auto& [year, month, day, hour, minute, second] = fields;
  bool clamped = false;
  auto atMost = [&clamped](int& field, int limit) {
    if (field > limit) {
      field = limit;
      clamped = true;
    }
  };
  auto atLeast = [&clamped](int& field, int limit) {
    if (field < limit) {
      field = limit;
      clamped = true;
    }
  };
  atMost(hour, 23);
  atMost(minute, 59);
  atMost(second, 59);
  atMost(year, 2099);
  atLeast(year, 1980);  // cannot happen with 7 bits of years; kept for clarity
  atMost(month, 12);
  atLeast(month, 1);
  atMost(day, 31);
  atLeast(day, 1);
  if (!clamped) return value;
  return PackDosDateTime(fields);
}

}  // namespace platform
