// Calendar date-times as the engine compares them: days since 30 December
// 1899 with the time of day as the fraction, and DOS date-times (local time,
// 2-second steps: bits 0-4 seconds/2, 5-10 minutes, 11-15 hours, 16-20 day,
// 21-24 month, 25-31 years since 1980).
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

using TDateTime = double;

// The fields of a DOS date-time, the one place that knows its bit layout.
// The seconds are whole seconds; the stored value counts 2-second steps.
struct DosDateTimeFields {
  int year, month, day, hour, minute, second;
};

constexpr DosDateTimeFields SplitDosDateTime(uint32_t dos) {
  return {static_cast<int>((dos >> 25) & 0x7F) + 1980, static_cast<int>((dos >> 21) & 0x0F),
          static_cast<int>((dos >> 16) & 0x1F),        static_cast<int>((dos >> 11) & 0x1F),
          static_cast<int>((dos >> 5) & 0x3F),         static_cast<int>(dos & 0x1F) * 2};
}

// Fields within their ranges (years 1980 to 2107); an odd second is rounded
// down to the 2-second step.
constexpr uint32_t PackDosDateTime(const DosDateTimeFields& f) {
  return (static_cast<uint32_t>(f.year - 1980) << 25) | (static_cast<uint32_t>(f.month) << 21) |
         (static_cast<uint32_t>(f.day) << 16) | (static_cast<uint32_t>(f.hour) << 11) |
         (static_cast<uint32_t>(f.minute) << 5) | (static_cast<uint32_t>(f.second) / 2);
}

// A DOS date-time brought into range, each field clamped to its own
// (hours 0-23 ... years 1980-2099); a valid value comes back bit for bit.
uint32_t FixDosDateTime(uint32_t value);

// Raise EConvertError for a date or time that does not exist (30 February).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);

// A DOS date-time as a calendar date-time; EConvertError when it names no
// valid date or time.
TDateTime DosDateTimeToDateTime(uint32_t dosDateTime);
bool TryDosDateTimeToDateTime(uint32_t dosDateTime, TDateTime& result);

// Seconds since the Unix epoch (with fraction) as a date-time in UTC; used
// for time stamps that are only compared with each other.
TDateTime UnixTimeToDateTime(const timespec& time);

// Local calendar time <-> DOS date-time. Times before 1980 become 1 January
// 1980, after 2107 the last DOS date.
uint32_t UnixTimeToDosDateTime(time_t time);
// The local time the DOS value names, as Unix time; -1 when it is invalid.
time_t DosDateTimeToUnixTime(uint32_t dosDateTime);

}  // namespace platform
