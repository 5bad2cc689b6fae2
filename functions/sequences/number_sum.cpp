// sum: numbers (exact integers kept exact while they fit 64 bits, xs:float
// kept when every item is one), year-month and day-time durations, and the
// optional zero value used for empty input. This is sum() in XPath 1.0 and
// its compatibility mode; the typed rules are typed_aggregates.cpp's.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/memory/alloc.h"
#include "functions/sequences/aggregate_types.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/core_functions.h"
#include "functions/dates/datetime_arith.h"
#include "functions/support/handler_support.h"
#include "functions/support/text_algorithms.h"
#include "functions/sequences/typed_aggregates.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/duration_time.h"
#include "xpath/values/number_text.h"
#include "xpath/values/value_carrier.h"

namespace {

struct SumState {
  double sum = 0;
  bool not_a_number = false;
  int64_t integer_sum = 0;
  bool all_integer = true;
  bool overflow = false;
  bool all_float = true;
  bool any_double = false;  // an xs:double item: the sum is one
};

const char *skip_space(const char *p) {
  while (xpath_is_space(static_cast<unsigned char>(*p))) ++p;
  return p;
}

bool only_space(const char *p) { return *skip_space(p) == '\0'; }

}  // namespace

// Adds one item text: a node's text must be a number as number() reads it,
// a typed item's its lexical value, anything else makes the sum NaN;
// integers are also added exactly until they leave 64 bits.
void sum_add_item(const char *text, bool typed, double *sum, bool *not_a_number, int64_t *integer_sum,
                  bool *all_integer, bool *overflow) {
  double value = typed ? xpath_typed_number_text(text) : xpath_text_to_number(text, true);
  if (std::isnan(value)) {
    *not_a_number = true;
    return;
  }
  *sum += value;
  const char *p = skip_space(text);
  int64_t integer = 0;
  bool range_error = false;
  size_t int_used = xpath_read_int64(p, &integer, &range_error);
  if (int_used == 0 || !only_space(p + int_used) || range_error) {
    *all_integer = false;
    return;
  }
  int64_t total = 0;
  if (__builtin_add_overflow(*integer_sum, integer, &total))
    *overflow = true;
  else
    *integer_sum = total;
}

namespace {

void add_item(SumState &s, const char *text, bool typed) {
  sum_add_item(text, typed, &s.sum, &s.not_a_number, &s.integer_sum, &s.all_integer, &s.overflow);
}

// The member texts of an array carrier, or false when the item is none.
bool array_members(QuorvelNode *item, char ***members, size_t *count) {
  if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return false;
  return xpath_array_members_of(as_carrier(item)->text, members, count) == 1;
}

const char *item_text(QuorvelNode *item) {
  return xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM ? nullptr : as_carrier(item)->text;
}

// The carrier letter of a typed item; 0 for a node or an untyped text.
char item_letter(QuorvelNode *item) {
  const char *text = item_text(item);
  return carrier_is_function(text) ? 0 : carrier_letter(text);
}

enum class DurationKind { None, YearMonth, DayTime };

struct DurationPass {
  bool year_month = true, day_time = true;
  double months = 0, seconds = 0;

  // False once neither kind is possible.
  bool take(const char *text) {
    double m = 0, s = 0;
    if (year_month && quorvel_dur_try_months(text, &m))
      months += m;
    else
      year_month = false;
    if (day_time && quorvel_dur_try_seconds(text, &s))
      seconds += s;
    else
      day_time = false;
    return year_month || day_time;
  }
};

// The duration pass over the items; *memory_failed when a text could not
// be had.
DurationKind duration_pass(const XPathNodeArray *items, double *months, double *seconds, bool *memory_failed) {
  DurationPass pass;
  for (uint64_t i = 0; i < items->count && (pass.year_month || pass.day_time); ++i) {
    char **members = nullptr;
    size_t member_count = 0;
    if (array_members(items->items[i], &members, &member_count)) {
      for (size_t k = 0; k < member_count && pass.take(members[k]); ++k) {
      }
      free_items(members, member_count);
      continue;
    }
    char *text = get_node_text(items->items[i]);
    if (!text) {
      *memory_failed = true;
      return DurationKind::None;
    }
    pass.take(text);
    qv::rt_free(text);
  }
  *months = pass.months;
  *seconds = pass.seconds;
  if (pass.year_month) return DurationKind::YearMonth;
  return pass.day_time ? DurationKind::DayTime : DurationKind::None;
}

// False when memory ran out.
bool number_pass(SumState &s, const XPathNodeArray *items) {
  for (uint64_t i = 0; i < items->count; ++i) {
    QuorvelNode *item = items->items[i];
    char **members = nullptr;
    size_t member_count = 0;
    if (array_members(item, &members, &member_count)) {
      for (size_t k = 0; k < member_count; ++k) add_item(s, members[k], true);
      free_items(members, member_count);
      s.all_float = false;
      continue;
    }
    const char letter = item_letter(item);
    if (letter != kCarrierFloat) s.all_float = false;
    char *text = get_node_text(item);
    if (!text) return false;
    add_item(s, text, item->kind == QUORVEL_NODE_ITEM);
    qv::rt_free(text);
    // A float or double item keeps the sum in its type, whole or not.
    if (letter == kCarrierFloat || letter == kCarrierDouble) s.all_integer = false;
    s.any_double = s.any_double || letter == kCarrierDouble;
  }
  return true;
}

enum class ZeroKind { Absent, EmptySequence, Integer, Number, Text };

struct Zero {
  ZeroKind kind = ZeroKind::Absent;
  double number = 0;
  int64_t integer = 0;
  char *text = nullptr;  // textual zero
  char type_local[40] = "";
  bool duration_item = false;  // given as a typed duration item (a variable's value)
  // A non-integer number given as the zero: the sum of an empty input is
  // this value itself, its type, sign and digits kept (F&O 3.1 §14.4.5).
  QuorvelXPathResult *numeric = nullptr;
  Zero() = default;
  Zero(const Zero &) = delete;
  Zero &operator=(const Zero &) = delete;
  ~Zero() {
    qv::rt_free(text);
    xpath_result_free(numeric);
  }
};

// Reads the zero argument; false when the call must fail.
bool read_zero(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, Zero &zero) {
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 1);
  if (!r) return false;
  if (fn_is_empty_nodeset(r)) {
    xpath_result_free(r);
    zero.kind = ZeroKind::EmptySequence;
    return true;
  }
  if (r->type_name && std::strncmp(r->type_name, "xs:", 3) == 0)
    std::snprintf(zero.type_local, sizeof zero.type_local, "%s", r->type_name + 3);
  zero.duration_item = carrier_letter(xpath_sole_carrier_text(r)) == kCarrierDuration;
  char *text = fn_result_text(ctx, r);
  if (r->kind == QUORVEL_XPATH_NUMBER && !r->integer_flag)
    zero.numeric = r;
  else
    xpath_result_free(r);
  if (!text) return false;
  const char *p = skip_space(text);
  size_t used = 0;
  double value = xpath_read_double(p, &used);
  if (used == 0 || p[used] != '\0') {
    zero.kind = ZeroKind::Text;
    zero.text = text;
    return true;
  }
  int64_t integer = 0;
  bool range_error = false;
  size_t int_used = xpath_read_int64(text, &integer, &range_error);
  zero.number = value;
  zero.kind = (text[int_used] == '\0' && int_used > 0 && !range_error && !std::isinf(value)) ? ZeroKind::Integer
                                                                                             : ZeroKind::Number;
  zero.integer = integer;
  qv::rt_free(text);
  return true;
}

QuorvelXPathResult *exact_integer_result(int64_t value) {
  QuorvelXPathResult *r = fn_number_result(static_cast<double>(value));
  if (r) {
    r->integer_flag = 1;
    r->exact_integer = value;
  }
  return r;
}

QuorvelXPathResult *typed_string(const char *text, const char *type_name) {
  QuorvelXPathResult *r = fn_string_result_copy(text);
  if (r) r->type_name = type_name;
  return r;
}

QuorvelXPathResult *textual_zero_result(const Zero &zero) {
  const char *text = zero.text;
  bool duration_carrier = text[0] == '\x03' && text[1] == 'd';
  if (duration_carrier) text += 2;
  duration_carrier = duration_carrier || zero.duration_item;
  double months = 0, seconds = 0;
  bool zero_months = quorvel_dur_try_months(text, &months) && months == 0;
  bool zero_seconds = !zero_months && quorvel_dur_try_seconds(text, &seconds) && seconds == 0;
  if (zero_months || zero_seconds) {
    // A zero whose type did not come with it (a duration held in a
    // variable) is a yearMonthDuration when it reads as months, as its
    // instance test decides.
    bool year_month = zero.type_local[0] ? std::strcmp(zero.type_local, "yearMonthDuration") == 0
                                         : duration_carrier && zero_months;
    if (year_month) return typed_string("P0M", "xs:yearMonthDuration");
    return typed_string("PT0S", "xs:dayTimeDuration");
  }
  return fn_string_result_copy(zero.text);
}

QuorvelXPathResult *sum_result(const SumState &s, bool empty_input, Zero &zero) {
  if (s.not_a_number) return fn_number_result(NAN);
  if (empty_input && zero.kind == ZeroKind::EmptySequence) {
    XPathNodeArray *none = xpath_nodeset_new();
    return none ? fn_nodeset_result(none) : nullptr;
  }
  if (!empty_input && s.all_integer && !s.overflow &&
      (zero.kind == ZeroKind::Absent || zero.kind == ZeroKind::EmptySequence || zero.kind == ZeroKind::Integer))
    return exact_integer_result(s.integer_sum);
  if (empty_input && zero.numeric != nullptr) return std::exchange(zero.numeric, nullptr);
  if (empty_input && zero.kind == ZeroKind::Integer) return exact_integer_result(zero.integer);
  if (empty_input && zero.kind == ZeroKind::Text) return textual_zero_result(zero);
  if (!empty_input || zero.kind != ZeroKind::Absent) {
    QuorvelXPathResult *r = fn_number_result(s.sum + (empty_input ? zero.number : 0));
    if (r && !empty_input && s.all_float) r->type_name = "xs:float";
    if (r && !empty_input && s.any_double) r->type_name = "xs:double";
    return r;
  }
  return fn_number_result(0);
}

}  // namespace

XPATH_CORE_HANDLER(xpath_func_sum) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 1 && nargs != 2) {
    xpath_context_error(ctx, "sum() requires 1 or 2 arguments");
    return nullptr;
  }
  if (xpath_typed_rules(ctx)) return typed_aggregate(ctx, args, nargs, AggregateMode::Sum);
  Zero zero;
  if (nargs == 2 && !read_zero(ctx, args, nargs, zero)) return nullptr;
  QuorvelXPathResult *input = fn_eval_arg(ctx, args, nargs, 0);
  if (input != nullptr && xpath_later_rules(ctx) && !aggregate_items_summable(ctx, input, "sum")) {
    xpath_result_free(input);
    input = nullptr;
  }
  if (!input) return nullptr;
  SumState s;
  bool empty_input = false;
  bool ok = true;
  QuorvelXPathResult *result = nullptr;
  if (input->kind == QUORVEL_XPATH_NUMBER) {
    if (std::isnan(input->value.number)) s.not_a_number = true;
    s.sum = input->value.number;
    s.all_integer = input->integer_flag != 0;
    s.integer_sum = input->exact_integer;
    s.all_float = input->type_name && std::strcmp(input->type_name, "xs:float") == 0;
  } else if (input->kind != QUORVEL_XPATH_NODESET) {
    char *text = result_to_string(input);
    ok = text != nullptr;
    if (ok) add_item(s, text, false);
    qv::rt_free(text);
    s.all_float = false;
  } else if (fn_is_empty_nodeset(input)) {
    empty_input = true;
  } else {
    double months = 0, seconds = 0;
    bool memory_failed = false;
    DurationKind kind = duration_pass(input->value.nodes, &months, &seconds, &memory_failed);
    if (memory_failed) kind = DurationKind::None;
    ok = !memory_failed;
    switch (kind) {
      case DurationKind::YearMonth: {
        char buf[64];
        quorvel_dur_format_months(buf, sizeof buf, months);
        result = typed_string(buf, "xs:yearMonthDuration");
        break;
      }
      case DurationKind::DayTime: {
        char buf[64];
        quorvel_dur_format(buf, sizeof buf, seconds);
        result = typed_string(buf, "xs:dayTimeDuration");
        break;
      }
      case DurationKind::None:
        if (ok) ok = number_pass(s, input->value.nodes);
        break;
    }
    if (result) {
      xpath_result_free(input);
      return result;
    }
  }
  xpath_result_free(input);
  if (ok) result = sum_result(s, empty_input, zero);
  return result;
}
