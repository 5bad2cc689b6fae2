// The date, time and duration functions: the clock (one instant per
// evaluation), timezone adjustment, picture formatting, component
// extraction, timezones and internet dates. Values are lexical texts.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/dates/datetime_lexical.h"
#include "functions/dates/datetime_picture.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "functions/items/sequence_items.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/cast_matrix.h"

namespace {

// The instant of this evaluation: read from the system clock by the first
// clock function and remembered in the context for the others.
int64_t evaluation_instant(XPathEvalContext *ctx) {
  if (!ctx->clock_set) {
    ctx->clock_instant = static_cast<int64_t>(std::time(nullptr));
    ctx->clock_set = 1;
  }
  return ctx->clock_instant;
}

QuorvelXPathResult *clock_text(XPathEvalContext *ctx, DateTimeKind kind) {
  char out[48];
  dt_clock_text(evaluation_instant(ctx), kind, out, sizeof out);
  QuorvelXPathResult *result = fn_string_result_copy(out);
  // The instant always has its timezone: current-dateTime() is an
  // xs:dateTimeStamp (XPath and XQuery Functions 3.1 §9.9.1).
  if (result != nullptr)
    result->type_name = kind == DateTimeKind::Date   ? "xs:date"
                        : kind == DateTimeKind::Time ? "xs:time"
                                                     : "xs:dateTimeStamp";
  return result;
}

// The value argument: false when the call fails; *empty when it is the
// empty sequence.
bool value_text(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out, bool *empty) {
  if (!arg_text(ctx, args, nargs, index, true, out)) return false;
  *empty = *out == nullptr;
  return true;
}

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
      qv::rt_free(value);
      return nullptr;
    }
    has_target = !no_zone;
    if (has_target) valid = dt_timezone_minutes(zone, &target);
    qv::rt_free(zone);
  }
  char out[96];
  bool adjusted = valid && dt_adjust_to_timezone(value, kind, has_target, target, out, sizeof out);
  qv::rt_free(value);
  if (!valid)
    return fn_coded_error(ctx, "FODT0003", "the timezone must be a whole number of minutes within -PT14H to PT14H");
  if (!adjusted) return fn_coded_error(ctx, "FORG0001", "the value to adjust is not a valid date or time");
  QuorvelXPathResult *r = fn_string_result_copy(out);
  if (r != nullptr)
    r->type_name = kind == DateTimeKind::Time ? "xs:time" : kind == DateTimeKind::Date ? "xs:date" : "xs:dateTime";
  return r;
}

QuorvelXPathResult *component(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, int field) {
  char *value = nullptr;
  bool empty = false;
  if (!value_text(ctx, args, nargs, 0, &value, &empty)) return nullptr;
  if (empty) return seq_new();
  double v = dt_component(value, field);
  qv::rt_free(value);
  return fn_number_result(v);
}

// Length of a date or time text without its timezone, and the timezone.
size_t without_zone(std::string_view text, std::string_view *zone) {
  size_t n = text.size();
  if (n > 0 && text[n - 1] == 'Z') {
    *zone = text.substr(n - 1);
    return n - 1;
  }
  if (n >= 6 && (text[n - 6] == '+' || text[n - 6] == '-') && text[n - 3] == ':') {
    *zone = text.substr(n - 6);
    return n - 6;
  }
  *zone = {};
  return n;
}

}  // namespace

// dateTime($date, $time): the date's day at the time's clock, with the
// timezone of either; two different timezones are an error (FORG0008).
XPATH_CORE_HANDLER(fn_datetime_combine) {
  FN_UNUSED_EXTRAS;
  char *date = nullptr, *time = nullptr;
  bool no_date = false, no_time = false;
  if (!value_text(ctx, args, nargs, 0, &date, &no_date)) return nullptr;
  if (!value_text(ctx, args, nargs, 1, &time, &no_time)) {
    qv::rt_free(date);
    return nullptr;
  }
  QuorvelXPathResult *r = nullptr;
  if (no_date || no_time) {
    r = seq_new();
  } else {
    std::string_view date_zone, time_zone;
    size_t date_length = without_zone(date, &date_zone);
    size_t time_length = without_zone(time, &time_zone);
    bool zero_zone = date_zone == "Z" || date_zone == "+00:00" || date_zone == "-00:00";
    bool zero_time_zone = time_zone == "Z" || time_zone == "+00:00" || time_zone == "-00:00";
    if (!date_zone.empty() && !time_zone.empty() && date_zone != time_zone && !(zero_zone && zero_time_zone)) {
      xpath_context_error(ctx, "FORG0008: dateTime() of a date and a time in different timezones");
      std::memcpy(ctx->error_code, "FORG0008", 9);
    } else {
      std::string_view zone = date_zone.empty() ? time_zone : date_zone;
      char out[128];
      std::snprintf(out, sizeof out, "%.*sT%.*s%.*s", static_cast<int>(date_length), date,
                    static_cast<int>(time_length), time, static_cast<int>(zone.size()), zone.data());
      r = fn_string_result_copy(out);
      if (r) r->type_name = "xs:dateTime";
    }
  }
  qv::rt_free(date);
  qv::rt_free(time);
  return r;
}

XPATH_CORE_HANDLER(fn_implicit_tz) {
  (void)ctx, (void)args, (void)nargs;
  FN_UNUSED_EXTRAS;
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

namespace {

// Under the typed rules the value of format-date, format-time and
// format-dateTime is of the function's own type (an untyped value is cast
// to it): a string, a number or a value of another of the three types is
// XPTY0004. Nothing is refused outside the typed rules.
bool value_type_refused(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, DateTimeKind kind) {
  if (!xpath_typed_rules(ctx)) return false;
  QuorvelXPathResult *value = fn_eval_atomized_arg(ctx, args, nargs, 0);
  if (value == nullptr) return true;
  const std::string_view type = xpath_cast_source_type(value);
  xpath_result_free(value);
  if (type.empty() || type == "xs:untypedAtomic") return false;
  const bool fits = kind == DateTimeKind::Date   ? type == "xs:date"
                    : kind == DateTimeKind::Time ? type == "xs:time"
                                                 : type == "xs:dateTime" || type == "xs:dateTimeStamp";
  if (fits) return false;
  fn_coded_error(ctx, "XPTY0004", "the value to format is not of the type the function takes");
  return true;
}

// format-dateTime, format-date and format-time: one behaviour, the kind
// of value read from its text. The place argument is not read.
QuorvelXPathResult *format_moment(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, DateTimeKind kind) {
  // The functions take two or five arguments, nothing between.
  if (nargs == 3 || nargs == 4)
    return fn_coded_error(ctx, "XPST0017", "format-date, format-time and format-dateTime take 2 or 5 arguments");
  if (value_type_refused(ctx, args, nargs, kind)) return nullptr;
  char *texts[4] = {};
  bool absent[4] = {};
  QuorvelXPathResult *r = nullptr;
  bool ok = true;
  for (size_t i = 0; i < 4 && ok; ++i)
    if (i < nargs) ok = value_text(ctx, args, nargs, i, &texts[i], &absent[i]);
  if (ok && absent[0]) {
    r = seq_new();
  } else if (ok) {
    DtPictureError error{};
    char *text = dt_picture_format(texts[0], dt_kind_of(texts[0]), texts[1] ? texts[1] : "",
                                   texts[2] ? texts[2] : "", texts[3] ? texts[3] : "", &error);
    r = error.code != nullptr ? fn_coded_error(ctx, error.code, error.message) : fn_string_result(text);
  }
  for (char *text : texts) qv::rt_free(text);
  return r;
}

}  // namespace

// Handlers that differ only by the kind of value they take.
#define KIND_HANDLER(handler, behaviour, kind)               \
  XPATH_CORE_HANDLER(handler) {                              \
    FN_UNUSED_EXTRAS;                                        \
    return behaviour(ctx, args, nargs, DateTimeKind::kind);  \
  }

KIND_HANDLER(fn_adjust_dttz, adjust, DateTime)
KIND_HANDLER(fn_adjust_dtetz, adjust, Date)
KIND_HANDLER(fn_adjust_ttz, adjust, Time)
KIND_HANDLER(fn_format_dttz, format_moment, DateTime)
KIND_HANDLER(fn_format_date, format_moment, Date)
KIND_HANDLER(fn_format_time, format_moment, Time)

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
COMPONENT_HANDLER(fn_years_from_dur, 11)
COMPONENT_HANDLER(fn_months_from_dur, 12)

XPATH_CORE_HANDLER(fn_timezone_from) {
  FN_UNUSED_EXTRAS;
  char *value = nullptr;
  bool empty = false;
  if (!value_text(ctx, args, nargs, 0, &value, &empty)) return nullptr;
  if (empty) return seq_new();
  char out[32];
  int state = dt_timezone_text(value, out, sizeof out);
  qv::rt_free(value);
  if (state == 0) return seq_new();
  return fn_string_result_copy(state > 0 ? out : "");
}

XPATH_CORE_HANDLER(fn_parse_ietf_date) {
  FN_UNUSED_EXTRAS;
  char *value = nullptr;
  bool empty = false;
  if (!value_text(ctx, args, nargs, 0, &value, &empty)) return nullptr;
  if (empty) return seq_new();
  char out[96];
  bool parsed = dt_parse_ietf(value, out, sizeof out);
  qv::rt_free(value);
  if (!parsed) return fn_coded_error(ctx, "FORG0010", "parse-ietf-date: not a date of the internet date grammar");
  QuorvelXPathResult *r = fn_string_result_copy(out);
  if (r) r->type_name = "xs:dateTime";
  return r;
}
