// date:date-time() in a transform: the current date and time in UTC.
#include <cstdio>
#include <ctime>

#include "functions/support/handler_support.h"
#include "xslt/model/xslt_functions.h"

// Reads the clock afresh on each call, so two calls in one transform can give different seconds.
XSLT_FUNCTION_HANDLER(xslt_fn_date_datetime) {
  (void)ctx, (void)args, (void)nargs, (void)user_data, (void)min_args, (void)max_args;
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  // Remains the result when the clock cannot be read or converted.
  char text[64] = "1970-01-01T00:00:00Z";
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
  if (now != static_cast<std::time_t>(-1) && gmtime_r(&now, &parts) != nullptr)
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return fn_string_result_copy(text);
}
