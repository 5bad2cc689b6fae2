// The date, time and duration functions: the clock (one instant per
// evaluation), timezone adjustment, picture formatting, component
// extraction, timezones and internet dates. Values are lexical texts.
#include <cstring>
#include <ctime>

#include "core/alloc.h"
#include "functions/datetime_lexical.h"
#include "functions/handler_support.h"
#include "functions/library_functions.h"
#include "functions/sequence_items.h"

namespace {

// The instant of this evaluation: read from the system clock by the first
// clock function and remembered in the context for the others.
int64_t evaluation_instant(XPathEvalContext *ctx) {
  // A separate flag marks the clock as read, since an instant of 0 is itself valid
  // (1970-01-01T00:00:00Z).
  if (!ctx->clock_set) {
    ctx->clock_instant = static_cast<int64_t>(std::time(nullptr));
    ctx->clock_set = 1;
  }
  return ctx->clock_instant;
}

QuorvelXPathResult *clock_text(XPathEvalContext *ctx, DateTimeKind kind) {
  char out[48];
  dt_clock_text(evaluation_instant(ctx), kind, out, sizeof out);
  return fn_string_result_copy(out);
}

// The value argument: false when the call fails; *empty when it is the
// empty sequence.
bool value_text(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out, bool *empty) {
  // A successful call that leaves *out null means the empty sequence, and *empty is set only on
  // success. A text handed out here is released by the caller with qv::rt_free.
  if (!arg_text(ctx, args, nargs, index, true, out)) return false;
  *empty = *out == nullptr;
  return true;
}

// Returns nullptr when an argument fails, an empty sequence for an empty value, and otherwise a
// text, which is "" when the value or the timezone cannot be read. Without a second argument the
// target stays 0, UTC, the same as fn_implicit_tz reports.
QuorvelXPathResult *adjust(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, DateTimeKind kind) {
  char *value = nullptr;
  bool empty = false;
  if (!value_text(ctx, args, nargs, 0, &value, &empty)) return nullptr;
  if (empty) return seq_new();
  bool has_target = true;
  int64_t target = 0;
  bool valid = true;
  if (nargs >= 2) {
    char *zone = nullptr;
    bool no_zone = false;
    if (!value_text(ctx, args, nargs, 1, &zone, &no_zone)) {
      // The value is already held here, so this early exit must release it.
      qv::rt_free(value);
      return nullptr;
    }
    // An empty second argument is not the same as a missing one: it clears has_target, and the
    // result loses its timezone. The zone is then null and must not be parsed.
    has_target = !no_zone;
    if (has_target) valid = dt_timezone_minutes(zone, &target);
    qv::rt_free(zone);
  }
  char out[96];
  // The short circuit skips the adjustment after a bad timezone. Setting the terminator matters
  // because out has no initial contents.
  if (!valid || !dt_adjust_to_timezone(value, kind, has_target, target, out, sizeof out)) out[0] = '\0';
  qv::rt_free(value);
  return fn_string_result_copy(out);
}

QuorvelXPathResult *component(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, int field) {
  char *value = nullptr;
  bool empty = false;
  if (!value_text(ctx, args, nargs, 0, &value, &empty)) return nullptr;
  if (empty) return seq_new();
  // The number is taken before the text it is read from is released.
  double v = dt_component(value, field);
  qv::rt_free(value);
  return fn_number_result(v);
}

}  // namespace

XPATH_CORE_HANDLER(fn_implicit_tz) {
  (void)ctx, (void)args, (void)nargs;
  FN_UNUSED_EXTRAS;
  // UTC, in agreement with the default target in adjust and the "Z" that the clock texts end in.
  return fn_string_result_copy("PT0S");
}

XPATH_CORE_HANDLER(fn_current_dt) {
  (void)args, (void)nargs;
  FN_UNUSED_EXTRAS;
  return clock_text(ctx, DateTimeKind::DateTime);
}

XPATH_CORE_HANDLER(fn_current_date) {
  (void)args, (void)nargs;
  FN_UNUSED_EXTRAS;
  return clock_text(ctx, DateTimeKind::Date);
}

XPATH_CORE_HANDLER(fn_current_time) {
  (void)args, (void)nargs;
  FN_UNUSED_EXTRAS;
  return clock_text(ctx, DateTimeKind::Time);
}

XPATH_CORE_HANDLER(fn_adjust_dttz) {
  FN_UNUSED_EXTRAS;
  return adjust(ctx, args, nargs, DateTimeKind::DateTime);
}

// The Date kind is only a starting point: dt_adjust_to_timezone treats a value that holds a 'T' as
// a dateTime.
XPATH_CORE_HANDLER(fn_adjust_dtetz) {
  FN_UNUSED_EXTRAS;
  return adjust(ctx, args, nargs, DateTimeKind::Date);
}

XPATH_CORE_HANDLER(fn_adjust_ttz) {
  FN_UNUSED_EXTRAS;
  return adjust(ctx, args, nargs, DateTimeKind::Time);
}

// format-dateTime, format-date and format-time: one behaviour. Language,
// calendar and place arguments are not read.
XPATH_CORE_HANDLER(fn_format_dttz) {
  FN_UNUSED_EXTRAS;
  char *value = nullptr, *picture = nullptr;
  bool empty = false, no_picture = false;
  if (!value_text(ctx, args, nargs, 0, &value, &empty)) return nullptr;
  if (!value_text(ctx, args, nargs, 1, &picture, &no_picture)) {
    qv::rt_free(value);
    return nullptr;
  }
  QuorvelXPathResult *r = nullptr;
  // Both arguments are evaluated before this test, so a failing picture fails the call even when
  // the value is empty.
  if (empty) {
    r = seq_new();
  } else {
    bool parsed = false;
    // An empty-sequence picture is used as "". The result is a heap text that is passed on without
    // a copy, so it is not released here, unlike value and picture.
    char *text = dt_format_picture(value, picture ? picture : "", &parsed);
    if (text != nullptr && !parsed) text[0] = '\0';
    r = fn_string_result(text);
  }
  qv::rt_free(value);
  qv::rt_free(picture);
  return r;
}

// The field number is the contract with dt_component: 1 to 6 pick parts of a date or time, 7 to 10
// parts of a duration. Renumbering has to be done in both places.
#define COMPONENT_HANDLER(handler, field)        \
  XPATH_CORE_HANDLER(handler) {                  \
    FN_UNUSED_EXTRAS;                            \
    return component(ctx, args, nargs, field);   \
  }

COMPONENT_HANDLER(fn_year_from_dt, 1)
COMPONENT_HANDLER(fn_month_from_dt, 2)
COMPONENT_HANDLER(fn_day_from_dt, 3)
COMPONENT_HANDLER(fn_hours_from_t, 4)
COMPONENT_HANDLER(fn_minutes_from_t, 5)
COMPONENT_HANDLER(fn_seconds_from_t, 6)
COMPONENT_HANDLER(fn_days_from_dur, 7)
COMPONENT_HANDLER(fn_hours_from_dur, 8)
COMPONENT_HANDLER(fn_minutes_from_dur, 9)
COMPONENT_HANDLER(fn_seconds_from_dur, 10)

XPATH_CORE_HANDLER(fn_timezone_from) {
  FN_UNUSED_EXTRAS;
  char *value = nullptr;
  bool empty = false;
  if (!value_text(ctx, args, nargs, 0, &value, &empty)) return nullptr;
  if (empty) return seq_new();
  char out[32];
  int state = dt_timezone_text(value, out, sizeof out);
  qv::rt_free(value);
  // A value without a timezone (0) gives the empty sequence, while one that does not parse (-1)
  // gives an empty string.
  if (state == 0) return seq_new();
  return fn_string_result_copy(state > 0 ? out : "");
}

XPATH_CORE_HANDLER(fn_parse_ietf_date) {
  FN_UNUSED_EXTRAS;
  char *value = nullptr;
  bool empty = false;
  if (!value_text(ctx, args, nargs, 0, &value, &empty)) return nullptr;
  if (empty) return seq_new();
  char out[64];
  // A text that cannot be read gives an empty string, not a failed call.
  if (!dt_parse_ietf(value, out, sizeof out)) out[0] = '\0';
  qv::rt_free(value);
  return fn_string_result_copy(out);
}
