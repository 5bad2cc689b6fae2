// Arithmetic: year-month and day-time durations and their use on dates
// first, then IEEE arithmetic on numbers. idiv truncates both operands and
// never traps, whatever their values.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/eval/array_atomize.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/date_services.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/context/operators.h"
#include "xpath/values/result.h"
#include "xpath/values/conversions.h"
#include "xpath/values/duration_time.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/arithmetic_operands.h"
#include "xpath/values/value_carrier.h"
#include "xpath/context/language_rules.h"

namespace {

enum class DurationKind { kNone, kSeconds, kMonths };

struct Operand {
  const QuorvelXPathResult *result;
  DurationKind duration = DurationKind::kNone;
  double amount = 0;  // seconds or months
  const char *text = nullptr;
  const char *moment = nullptr;  // the text of a typed date, dateTime or time
  char moment_letter = 0;
};

bool is_moment_letter(char letter) {
  return letter == kCarrierDate || letter == kCarrierDateTime || letter == kCarrierTime;
}

// The text and kind letter of a typed date, dateTime or time: a typed string
// result or a one-item carrier.
void find_moment(Operand *operand) {
  const QuorvelXPathResult *r = operand->result;
  if (r->kind == QUORVEL_XPATH_STRING && r->value.string != nullptr) {
    char letter = xq_atomic_family_mark(r->type_name);
    if (is_moment_letter(letter)) {
      operand->moment = r->value.string;
      operand->moment_letter = letter;
    }
    return;
  }
  const char *text = xpath_sole_carrier_text(r);
  if (is_moment_letter(carrier_letter(text)) && text[2] != '\0') {
    operand->moment = text + 2;
    operand->moment_letter = text[1];
  }
}

// The payload of a one-item carrier result holding a duration, or NULL.
const char *carried_duration(const QuorvelXPathResult *r) {
  const char *text = xpath_sole_carrier_text(r);
  return carrier_letter(text) == kCarrierDuration ? text + 2 : nullptr;
}

Operand classify(const QuorvelXPathResult *result) {
  Operand operand{result};
  find_moment(&operand);
  if (result->kind != QUORVEL_XPATH_STRING) {
    // A date or a duration bound to a variable arrives as a one-item carrier.
    operand.text = operand.moment != nullptr ? operand.moment : carried_duration(result);
    if (operand.text == nullptr) return operand;
  } else {
    operand.text = result->value.string ? result->value.string : "";
  }
  if (quorvel_dur_try_seconds(operand.text, &operand.amount))
    operand.duration = DurationKind::kSeconds;
  else if (quorvel_dur_try_months(operand.text, &operand.amount))
    operand.duration = DurationKind::kMonths;
  return operand;
}

bool starts_with_digit(const Operand &o) { return o.text != nullptr && o.text[0] >= '0' && o.text[0] <= '9'; }

QuorvelXPathResult *string_copy_result(const char *text) { return xpath_string_result_take(qv::rt_strdup(text)); }

QuorvelXPathResult *months_result(double months) {
  char text[40];
  quorvel_dur_format_months(text, sizeof text, months);
  return string_copy_result(text);
}

// NULL (no message) for seconds that are not finite or beyond 8e22.
QuorvelXPathResult *seconds_result(double seconds) {
  if (!std::isfinite(seconds) || std::fabs(seconds) > 8e22) return nullptr;
  if (seconds == 0) seconds = 0;  // -0 is written as 0
  char text[96];
  quorvel_dur_format(text, sizeof text, seconds);
  return string_copy_result(text);
}

struct Outcome {
  bool decided = false;
  QuorvelXPathResult *result = nullptr;
  const char *code = nullptr;  // with a NULL result: the error raised
  const char *message = nullptr;
};
Outcome refused(const char *code, const char *message) { return Outcome{true, nullptr, code, message}; }
Outcome decided(QuorvelXPathResult *result) { return Outcome{true, result}; }

// A date shifted by a duration; undecided when the shift fails.
Outcome shifted_date(const Operand &date, const Operand &duration, bool subtract) {
  char out[64];
  double amount = subtract ? -duration.amount : duration.amount;
  int ok = duration.duration == DurationKind::kMonths ? quorvel_dt_shift_months(date.text, out, sizeof out, amount)
                                                      : quorvel_dt_shift(date.text, out, sizeof out, amount);
  if (!ok) return {};
  QuorvelXPathResult *result = string_copy_result(out);
  // A typed date, dateTime or time stays of its type.
  if (result != nullptr && date.moment != nullptr)
    result->type_name = date.moment_letter == kCarrierDate       ? "xs:date"
                        : date.moment_letter == kCarrierDateTime ? "xs:dateTime"
                                                                 : "xs:time";
  return decided(result);
}

// Two dates, dateTimes or times of one kind subtracted: the day-time
// duration between them.
Outcome moment_difference(XPathOperatorKind code, const Operand &a, const Operand &b) {
  if (code != XPATH_OP_MINUS || a.moment == nullptr || a.moment_letter != b.moment_letter) return {};
  double seconds = 0;
  if (!quorvel_dt_difference(a.moment, b.moment, &seconds)) return {};
  QuorvelXPathResult *result = seconds_result(seconds);
  if (result != nullptr) result->type_name = "xs:dayTimeDuration";
  return decided(result);
}

// A number: a number result or a one-item numeric carrier.
bool is_number(const Operand &o) {
  return o.result->kind == QUORVEL_XPATH_NUMBER ||
         carrier_letter_is_numeric(carrier_letter(xpath_sole_carrier_text(o.result)));
}

// A plain xs:duration has no arithmetic; only its two subtypes have.
bool is_plain_duration(const Operand &o) {
  return o.result->kind == QUORVEL_XPATH_STRING && o.result->type_name != nullptr &&
         std::strcmp(o.result->type_name, "xs:duration") == 0;
}

// A duration scaled by a number: NaN is FOCA0005, a result out of range
// (an infinite factor, a division by zero) FODT0002. Months round half up.
// One duration divided by another of its kind: an xs:decimal, exact from
// the two amounts (months, or seconds with their fraction); a zero divisor
// is FOAR0001 (F&O 3.1 §8.2.7, §8.4.6).
Outcome duration_ratio(double dividend, double divisor, bool typed) {
  if (typed && divisor == 0) return refused("FOAR0001", "A duration divided by a zero duration");
  XPathDecimal a, b, quotient;
  if (typed && xpath_decimal_from_double(dividend, &a) && xpath_decimal_from_double(divisor, &b) &&
      xpath_decimal_arith(xpath_decimal_op(XPATH_OP_DIV), a, b, &quotient) == DecimalStatus::kOk)
    return decided(xpath_decimal_result(quotient));
  return decided(xpath_number_result(dividend / divisor));
}

Outcome scaled_duration(const Operand &dur, double factor, bool divide) {
  if (std::isnan(factor)) return refused("FOCA0005", "A duration multiplied or divided by NaN");
  double amount = divide ? dur.amount / factor : dur.amount * factor;
  if (!std::isfinite(amount)) return refused("FODT0002", "The duration is beyond the range of durations");
  if (dur.duration == DurationKind::kMonths) {
    QuorvelXPathResult *result = months_result(std::floor(amount + 0.5));
    if (result != nullptr) result->type_name = "xs:yearMonthDuration";
    return decided(result);
  }
  QuorvelXPathResult *result = seconds_result(amount);
  if (result == nullptr) return refused("FODT0002", "The duration is beyond the range of durations");
  result->type_name = "xs:dayTimeDuration";
  return decided(result);
}

// XPath 3.1 §3.5 table of operators on typed dates, dateTimes and times:
// two of one kind subtract; a date or dateTime adds or subtracts either
// duration, a time only a day-time duration; a duration on the left only
// adds. Every other pair with a typed moment is a type error.
bool moment_pair_refused(XPathOperatorKind code, const Operand &a, const Operand &b) {
  if (a.moment == nullptr && b.moment == nullptr) return false;
  if (a.moment != nullptr && b.moment != nullptr)
    return code != XPATH_OP_MINUS || a.moment_letter != b.moment_letter;
  const Operand &moment = a.moment != nullptr ? a : b;
  const Operand &other = a.moment != nullptr ? b : a;
  if (other.duration == DurationKind::kNone) return true;
  if (moment.moment_letter == kCarrierTime && other.duration == DurationKind::kMonths) return true;
  return a.moment != nullptr ? code != XPATH_OP_PLUS && code != XPATH_OP_MINUS : code != XPATH_OP_PLUS;
}

Outcome duration_arithmetic(XPathOperatorKind code, const Operand &a, const Operand &b, bool typed) {
  if (typed && moment_pair_refused(code, a, b))
    return refused("XPTY0004", "No arithmetic operator takes these date, time or duration operands");
  Outcome moments = moment_difference(code, a, b);
  if (moments.decided) return moments;
  bool a_dur = a.duration != DurationKind::kNone, b_dur = b.duration != DurationKind::kNone;
  if (!a_dur && !b_dur) return {};
  if (typed && (is_plain_duration(a) || is_plain_duration(b)))
    return refused("XPTY0004", "Arithmetic on an xs:duration that is neither a year-month nor a day-time duration");
  const Operand &dur = a_dur ? a : b;
  const Operand &other = a_dur ? b : a;
  bool months = dur.duration == DurationKind::kMonths;
  bool same_kind = a_dur && b_dur && a.duration == b.duration;
  bool mixed = typed && a_dur && b_dur && !same_kind;
  if (mixed) return refused("XPTY0004", "Arithmetic between a year-month and a day-time duration");
  switch (code) {
    case XPATH_OP_PLUS:
    case XPATH_OP_MINUS:
      if (same_kind) {
        double sum = code == XPATH_OP_PLUS ? a.amount + b.amount : a.amount - b.amount;
        return decided(months ? months_result(sum) : seconds_result(sum));
      }
      // A typed duration meets a number: no operator adds them.
      if (typed && is_number(other))
        return refused("XPTY0004", "A duration added to or subtracted from a value that is no date or time");
      if (starts_with_digit(other) && other.duration == DurationKind::kNone)
        return shifted_date(other, dur, code == XPATH_OP_MINUS);
      return {};
    case XPATH_OP_MULTIPLY:
      if (a_dur && b_dur) return typed ? refused("XPTY0004", "Two durations multiplied") : Outcome{};
      if (!typed) {
        double factor = xpath_to_number(other.result);
        if (months) return decided(months_result(std::nearbyint(dur.amount * factor)));
        return decided(seconds_result(dur.amount * factor));
      }
      return scaled_duration(dur, xpath_to_number(other.result), false);
    case XPATH_OP_DIV:
      if (same_kind) return duration_ratio(a.amount, b.amount, typed);
      if (!a_dur || b_dur) return typed ? refused("XPTY0004", "A number divided by a duration") : Outcome{};
      if (!typed) {
        double divisor = xpath_to_number(b.result);
        if (months) return decided(months_result(std::nearbyint(a.amount / divisor)));
        return decided(seconds_result(a.amount / divisor));
      }
      return scaled_duration(a, xpath_to_number(b.result), true);
    default:
      return typed ? refused("XPTY0004", "idiv and mod take no duration") : Outcome{};
  }
}

// Truncating integer division that never traps: 0 for a divisor that
// truncates to zero, NaN for a NaN operand, exact 64-bit division when both
// operands fit, and the truncated double quotient otherwise (infinities and
// values beyond the 64-bit range, the most negative integer over -1).
double integer_divide(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return NAN;
  double ta = std::trunc(a), tb = std::trunc(b);
  if (tb == 0) return 0;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  bool fits = ta >= -kLimit && ta < kLimit && tb >= -kLimit && tb < kLimit;
  if (fits) {
    auto ia = static_cast<int64_t>(ta), ib = static_cast<int64_t>(tb);
    if (!(ia == INT64_MIN && ib == -1)) return static_cast<double>(ia / ib);
  }
  return std::trunc(ta / tb);
}

double number_arithmetic(XPathOperatorKind code, double a, double b) {
  return code == XPATH_OP_IDIV ? integer_divide(a, b) : xpath_ieee_arithmetic(code, a, b);
}

// ---- exact integers ----

enum class IntegerKind { kNone, kExact, kIntegral };

// How an operand takes part in integer arithmetic: kExact for a number
// flagged as an exact integer or a one-item integer carrier, kIntegral for
// an untyped number with an integral value that a double holds exactly.
IntegerKind integer_operand(const QuorvelXPathResult *r, int64_t *value) {
  if (r->kind == QUORVEL_XPATH_NUMBER) {
    if (r->integer_flag) {
      *value = r->exact_integer;
      return IntegerKind::kExact;
    }
    double v = r->value.number;
    constexpr double kExactDoubles = 9007199254740992.0;  // 2^53
    if (r->type_name == nullptr && r->lexical == nullptr && std::trunc(v) == v && std::fabs(v) <= kExactDoubles) {
      *value = static_cast<int64_t>(v);
      return IntegerKind::kIntegral;
    }
    return IntegerKind::kNone;
  }
  const char *text = xpath_sole_carrier_text(r);
  if (carrier_letter(text) != kCarrierNumber) return IntegerKind::kNone;
  const char *digits = text + 2, *end = digits + std::strlen(digits);
  if (*digits == '+') ++digits;
  auto parsed = std::from_chars(digits, end, *value);
  return parsed.ec == std::errc() && parsed.ptr == end && digits != end ? IntegerKind::kExact : IntegerKind::kNone;
}

enum class IntegerOutcome { kNotIntegers, kDone, kOverflow };

// Integer arithmetic when one operand is an exact integer and the other an
// integer too: +, -, *, idiv and mod with a divisor other than zero.
IntegerOutcome integer_arithmetic(XPathOperatorKind code, const QuorvelXPathResult *left,
                                  const QuorvelXPathResult *right, int64_t *out) {
  int64_t a = 0, b = 0;
  IntegerKind ka = integer_operand(left, &a), kb = integer_operand(right, &b);
  if (ka == IntegerKind::kNone || kb == IntegerKind::kNone || (ka != IntegerKind::kExact && kb != IntegerKind::kExact))
    return IntegerOutcome::kNotIntegers;
  bool overflow = false;
  switch (code) {
    case XPATH_OP_PLUS: overflow = __builtin_add_overflow(a, b, out); break;
    case XPATH_OP_MINUS: overflow = __builtin_sub_overflow(a, b, out); break;
    case XPATH_OP_MULTIPLY: overflow = __builtin_mul_overflow(a, b, out); break;
    case XPATH_OP_IDIV:
    case XPATH_OP_MOD:
      if (b == 0) return IntegerOutcome::kNotIntegers;
      if (a == INT64_MIN && b == -1) {
        overflow = code == XPATH_OP_IDIV;
        *out = 0;
      } else {
        *out = code == XPATH_OP_IDIV ? a / b : a % b;
      }
      break;
    default: return IntegerOutcome::kNotIntegers;
  }
  return overflow ? IntegerOutcome::kOverflow : IntegerOutcome::kDone;
}

}  // namespace

double xpath_ieee_arithmetic(XPathOperatorKind code, double a, double b) {
  switch (code) {
    case XPATH_OP_PLUS: return a + b;
    case XPATH_OP_MINUS: return a - b;
    case XPATH_OP_MULTIPLY: return a * b;
    case XPATH_OP_DIV: return a / b;
    default: return std::fmod(a, b);
  }
}

QuorvelXPathResult *operator_arithmetic(XPathEvalContext *ctx, XPathOperatorKind code, QuorvelXPathResult *left,
                                        QuorvelXPathResult *right) {
  if (!xpath_atomize_arrays(ctx, &left) || !xpath_atomize_arrays(ctx, &right)) {
    xpath_result_free(left);
    xpath_result_free(right);
    return nullptr;
  }
  Operand a = classify(left), b = classify(right);
  // Texts that read as durations, and as dates beside a duration, keep the
  // date arithmetic this library gives untyped texts.
  bool a_dur = a.duration != DurationKind::kNone, b_dur = b.duration != DurationKind::kNone;
  const bool textual[2] = {a_dur || a.moment != nullptr || (b_dur && starts_with_digit(a)),
                           b_dur || b.moment != nullptr || (a_dur && starts_with_digit(b))};
  ArithmeticOperands accepted = xpath_check_arithmetic_operands(ctx, left, right, textual);
  if (accepted != ArithmeticOperands::kAccepted) {
    xpath_result_free(left);
    xpath_result_free(right);
    return accepted == ArithmeticOperands::kEmpty ? xpath_empty_sequence() : nullptr;
  }
  if (!xpath_untyped_operand_as_double(ctx, &left, textual[0]) ||
      !xpath_untyped_operand_as_double(ctx, &right, textual[1])) {
    xpath_result_free(left);
    xpath_result_free(right);
    return nullptr;
  }
  a = classify(left);
  b = classify(right);
  Outcome outcome = duration_arithmetic(code, a, b, xpath_later_rules(ctx));
  if (outcome.decided && outcome.code != nullptr) {
    xpath_context_error(ctx, "%s: %s", outcome.code, outcome.message);
    std::memcpy(ctx->error_code, outcome.code, 9);
  }
  QuorvelXPathResult *result;
  int64_t exact = 0;
  // XPath 1.0 compatibility mode computes in xs:double, integers too.
  IntegerOutcome integer = outcome.decided || xpath_compatibility_mode(ctx) ? IntegerOutcome::kNotIntegers
                                                                      : integer_arithmetic(code, left, right, &exact);
  if (outcome.decided) {
    result = outcome.result;
  } else if (integer == IntegerOutcome::kDone) {
    result = xpath_number_result(static_cast<double>(exact));
    if (result != nullptr) {
      result->integer_flag = 1;
      result->exact_integer = exact;
    }
  } else if (NumericOutcome typed = numeric_arithmetic(ctx, code, left, right); typed.decided) {
    result = typed.result;
  } else if (integer == IntegerOutcome::kOverflow) {
    // Beyond 64 bits the answer would be rounded: fail instead.
    xpath_context_error(ctx, "Integer overflow: the result is beyond the 64-bit range");
    std::memcpy(ctx->error_code, "FOAR0002", 9);
    result = nullptr;
  } else {
    result = xpath_number_result(number_arithmetic(code, xpath_to_number(left), xpath_to_number(right)));
    if (result != nullptr && xpath_compatibility_mode(ctx)) result->type_name = xq_atomic_type_stable("xs:double");
  }
  xpath_result_free(left);
  xpath_result_free(right);
  return result;
}
