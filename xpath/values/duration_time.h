// Durations and times: reading their lexical forms and writing day-time
// durations.
#pragma once

#include <cstddef>

// The parts of any duration text: total months and total seconds, signed.
struct DurationParts {
  double months;
  double seconds;
  bool has_year_month;         // a Y or M component before T
  bool has_day_time;           // a D component or any component after T
};
// True when the text is a duration ("-"? "P" components, at least one).
bool duration_parse(const char *text, DurationParts *parts);

extern "C" {
// 1 and the total months of a year-month duration; else 0.
int quorvel_dur_try_months(const char *text, double *months);
// 1 and the total seconds of a day-time duration; else 0.
int quorvel_dur_try_seconds(const char *text, double *seconds);
// Writes the canonical day-time duration of a number of seconds with the
// truncation rules of snprintf; returns the length of the whole text.
int quorvel_dur_format(char *buffer, size_t size, double seconds);
// 1 when the text is a valid xs:time, with its seconds of the day in UTC
// wrapped into [0, 86400) and unwrapped; either output may be NULL.
int quorvel_time_norm_seconds(const char *text, double *day_seconds, double *utc_seconds);
}
