// Reading xs:time texts as seconds of the day.
#include <charconv>
#include <cmath>
#include <cstring>

#include "xpath/values/duration_time.h"

namespace {

// Reads hh:mm:ss with an optional fraction and zone into seconds, moving one cursor through the
// text; a field out of range or anything left over fails the whole reading. The outputs are
// written only at the end, so a failed call leaves them alone.
bool two_digits(const char *&p, int max, int *value) {
  if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return false;
  *value = (p[0] - '0') * 10 + (p[1] - '0');
  p += 2;
  return *value <= max;
}

}  // namespace

extern "C" int quorvel_time_norm_seconds(const char *text, double *day_seconds, double *utc_seconds) {
  if (!text) return 0;
  const char *p = text;
  int hours, minutes, whole_seconds;
  if (!two_digits(p, 24, &hours) || *p++ != ':' || !two_digits(p, 59, &minutes) || *p++ != ':' ||
      !two_digits(p, 60, &whole_seconds))
    return 0;
  double seconds = whole_seconds;
  if (*p == '.') {
    // Backs up over the two digits already read so that 07.25 is parsed as one number, 7.25.
    const char *start = p - 2;
    if (p[1] < '0' || p[1] > '9') return 0;
    auto r = std::from_chars(start, start + std::strlen(start), seconds, std::chars_format::fixed);
    p = r.ptr;
  }
  double offset = 0;
  if (*p == 'Z') {
    ++p;
  } else if (*p == '+' || *p == '-') {
    int sign = *p++ == '-' ? -1 : 1;
    int oh, om;
    if (!two_digits(p, 14, &oh) || *p++ != ':' || !two_digits(p, 59, &om)) return 0;
    offset = sign * (oh * 3600.0 + om * 60.0);
  }
  if (*p) return 0;
  if (hours == 24) hours = 0;
  double utc = hours * 3600.0 + minutes * 60.0 + seconds - offset;
  if (utc_seconds) *utc_seconds = utc;
  if (day_seconds) {
    // fmod keeps the sign: 01:00:00+02:00 gives -3600, which wraps to 82800.
    double wrapped = std::fmod(utc, 86400.0);
    if (wrapped < 0) wrapped += 86400.0;
    *day_seconds = wrapped;
  }
  return 1;
}
