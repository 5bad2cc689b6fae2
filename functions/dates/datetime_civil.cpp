// Conversion between calendar dates and day numbers (days since
// 1970-01-01) in the proleptic Gregorian calendar, by 400-year eras.
#include "functions/dates/datetime_arith.h"

// Both directions count years from 1 March, so the leap day ends its year, and split off 400-year
// eras of 146097 days, rounding down so that the later divisions see no negative value.
int64_t h_days_from_civil(int64_t year, int64_t month, int64_t day) {
  int64_t y = month <= 2 ? year - 1 : year;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t mp = month > 2 ? month - 3 : month + 9;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  // 1970-01-01 gives era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 is day 0.
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void h_civil_from_days(int64_t days, int64_t *year, int64_t *month, int64_t *day) {
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  *year = era * 400 + yoe + (m <= 2 ? 1 : 0);
  *month = m;
  *day = d;
}
