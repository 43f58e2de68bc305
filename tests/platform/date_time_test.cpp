// DOS date-times brought into range.
#include "platform/date_time.h"

#include <gtest/gtest.h>

namespace {

// Packs the fields in the DOS layout: year offset in the top 7 bits, then month (4 bits), day (5),
// hour (5), minute (6) and the seconds field, which holds half the seconds, in the low 5 bits.
// Dos(2021, 3, 4, 5, 6, 4), for example, puts 41 at bit 25 and stands for 8 seconds.
constexpr uint32_t Dos(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                       uint32_t secondField) {
  return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5) | secondField;
}

// Each field is clamped on its own to its range (month and day 1 to 12 and 1 to 31, hour 23,
// minute 59, seconds field 29, year up to the table's last valid value), so a day the month lacks
// passes and a zero month or day becomes 1.
TEST(DateTime, FixDosDateTimeClampsOnlyWhatIsOutOfRange) {
  struct Case {
    uint32_t value, expected;
  } cases[] = {
      {Dos(2021, 3, 4, 5, 6, 4), Dos(2021, 3, 4, 5, 6, 4)},            // valid: unchanged
      {Dos(2099, 12, 31, 23, 59, 29), Dos(2099, 12, 31, 23, 59, 29)},  // the last valid value
      {Dos(2021, 2, 31, 0, 0, 0), Dos(2021, 2, 31, 0, 0, 0)},          // only the field ranges count
      {0, Dos(1980, 1, 1, 0, 0, 0)},                                   // day 0, month 0
      {Dos(2021, 3, 4, 31, 6, 4), Dos(2021, 3, 4, 23, 6, 4)},
      {Dos(2021, 3, 4, 5, 63, 4), Dos(2021, 3, 4, 5, 59, 4)},
      {Dos(2021, 3, 4, 5, 6, 30), Dos(2021, 3, 4, 5, 6, 29)},  // 60 seconds -> 59 -> stored as 58
      {Dos(2021, 3, 4, 5, 6, 31), Dos(2021, 3, 4, 5, 6, 29)},
      {Dos(2021, 15, 4, 5, 6, 4), Dos(2021, 12, 4, 5, 6, 4)},
      {Dos(2107, 3, 4, 5, 6, 4), Dos(2099, 3, 4, 5, 6, 4)},
      {Dos(2100, 0, 0, 24, 60, 31), Dos(2099, 1, 1, 23, 59, 29)},
  };
  // The hex dump of the input names the failing case, since the packed values are hard to read in
  // decimal.
  for (const Case& c : cases) EXPECT_EQ(platform::FixDosDateTime(c.value), c.expected) << std::hex << c.value;
}

}  // namespace
