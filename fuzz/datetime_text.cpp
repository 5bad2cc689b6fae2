// Date and time texts: internet dates, picture formatting, timezone
// adjustment, component and timezone extraction over arbitrary text. Every
// written text must fit its buffer with its NUL, and a parsed internet date
// must read back as a dateTime in UTC.
//
// Input: a selector byte, then the value text up to the first 0x00 byte,
// then the second text (picture or timezone).
#include <cstring>
#include <string>

#include "core/memory/alloc.h"
#include "fuzz_check.h"
#include "functions/dates/datetime_lexical.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::TextPair pair = qvfuzz::read_text_pair(data, size);
  const unsigned selector = pair.selector;
  const std::string &value = pair.first;
  const std::string &second = pair.second;

  char out[96];
  if (dt_parse_ietf(value.c_str(), out, sizeof out)) {
    XPathDateTimeParts parts;
    if (!h_dt_parse_parts(out, &parts) || !parts.has_tz || parts.tz_offset != 0) qvfuzz::fail("ietf date", out);
  }
  bool parsed = false;
  char *formatted = dt_format_picture(value.c_str(), second.c_str(), &parsed);
  if (formatted != nullptr) (void)std::strlen(formatted);
  qv::rt_free(formatted);
  int64_t minutes = 0;
  bool has_target = dt_timezone_minutes(second.c_str(), &minutes);
  if (has_target && (minutes > 840 || minutes < -840)) qvfuzz::fail("timezone range", second);
  auto kind = static_cast<DateTimeKind>(selector % 3);
  if (dt_adjust_to_timezone(value.c_str(), kind, has_target, minutes, out, sizeof out)) (void)std::strlen(out);
  (void)dt_component(value.c_str(), static_cast<int>(selector % 10) + 1);
  if (dt_timezone_text(value.c_str(), out, sizeof out) == 1) (void)std::strlen(out);
  return 0;
}
