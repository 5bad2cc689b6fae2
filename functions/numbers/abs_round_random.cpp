// abs, round-half-to-even and random-number-generator.
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/numbers/exact_double_rounding.h"
#include "functions/support/handler_support.h"
#include "functions/numbers/math_functions.h"
#include "xpath/values/big_decimal.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/wide_exact_numbers.h"

namespace {

bool is_decimal(const QuorvelXPathResult *r) {
  if (r->kind != QUORVEL_XPATH_NODESET) return r->type_name && std::strcmp(r->type_name, "xs:decimal") == 0;
  return fn_single_carrier_letter(r) == 'D';
}

}  // namespace

XPATH_CORE_HANDLER(fn_abs) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *answer = nullptr;
  QuorvelXPathResult *arg = fn_eval_numeric_arg(ctx, args, nargs, "abs", &answer);
  if (arg == nullptr) return answer;
  char buffer[48];
  bool integer_digits = false;
  const char *digits = xpath_exact_operand_text(arg, buffer, &integer_digits);
  if (digits != nullptr && xpath_decimal_text_is_wide(digits)) {
    // Every digit kept: the text without its sign.
    while (*digits == ' ' || *digits == '-' || *digits == '+') ++digits;
    QuorvelXPathResult *magnitude =
        integer_digits ? xpath_integer_text_result(digits) : xpath_decimal_text_result(digits);
    xpath_result_free(arg);
    return magnitude;
  }
  XPathDecimal exact_value;
  const XPathNumericType numeric = xpath_numeric_type(arg, &exact_value);
  // A decimal, and an integer whose magnitude leaves 64 bits, stay exact.
  const bool wide = numeric == XPathNumericType::kInteger &&
                    exact_value.coefficient > static_cast<unsigned __int128>(INT64_MAX);
  if (numeric == XPathNumericType::kDecimal || wide) {
    xpath_result_free(arg);
    exact_value.negative = false;
    return xpath_exact_result(exact_value, wide);
  }
  const bool single = fn_is_single_precision(arg);
  const bool decimal = is_decimal(arg);
  const bool double_typed = arg->kind == QUORVEL_XPATH_NODESET && fn_single_carrier_letter(arg) == 'O';
  const bool untyped = !single && !decimal && !double_typed && arg->type_name == nullptr;
  const int32_t typed = arg->typed_flag;
  bool integer = arg->integer_flag != 0;
  int64_t exact = arg->exact_integer;
  double x = result_to_number(arg);
  xpath_result_free(arg);
  // An untyped number that reads as a whole number below 1e18 is an
  // integer.
  if (!integer && untyped && std::isfinite(x) && std::trunc(x) == x && std::fabs(x) < 1e18) {
    integer = true;
    exact = static_cast<int64_t>(x);
  }
  QuorvelXPathResult *r = fn_number_result(std::fabs(single ? static_cast<double>(static_cast<float>(x)) : x));
  if (r == nullptr) return nullptr;
  r->typed_flag = typed;
  const char *type = single ? "xs:float" : decimal ? "xs:decimal" : nullptr;
  if (integer && exact != INT64_MIN) {
    r->integer_flag = 1;
    r->exact_integer = exact < 0 ? -exact : exact;
    r->value.number = static_cast<double>(r->exact_integer);
    r->type_name = type;
  } else if (integer) {
    // The magnitude of -2^63 is no signed 64-bit integer: a plain number.
    r->value.number = 9223372036854775808.0;
    r->type_name = type;
  } else {
    r->type_name = type != nullptr ? type : "xs:double";
  }
  return r;
}

namespace {

// An exact integer rounded half to even at a precision: unchanged for a
// precision of zero or more, else to a multiple of 10^-precision. False
// when the rounded value leaves the 64-bit range.
bool round_integer_half_even(int64_t value, double precision, int64_t *out) {
  if (precision >= 0 || std::isnan(precision)) {
    *out = value;
    return true;
  }
  if (precision < -18) {
    *out = 0;
    return true;
  }
  uint64_t scale = 1;
  for (int i = 0; i < static_cast<int>(-precision); ++i) scale *= 10;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  uint64_t quotient = magnitude / scale, rest = magnitude % scale;
  if (rest > scale - rest || (rest == scale - rest && quotient % 2 == 1)) ++quotient;
  if (quotient > static_cast<uint64_t>(INT64_MAX) / scale) return false;
  int64_t rounded = static_cast<int64_t>(quotient * scale);
  *out = value < 0 ? -rounded : rounded;
  return true;
}

}  // namespace

XPATH_CORE_HANDLER(fn_round_half_even) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *answer = nullptr;
  QuorvelXPathResult *arg = fn_eval_numeric_arg(ctx, args, nargs, "round-half-to-even", &answer);
  if (arg == nullptr) return answer;
  // A function of XPath 2.0 on: the empty sequence gives the empty sequence.
  if (fn_is_empty_nodeset(arg)) {
    xpath_result_free(arg);
    return fn_nodeset_result(nullptr);
  }
  double precision = 0;
  if (nargs > 1 && !fn_eval_numeric_number(ctx, args, nargs, 1, "round-half-to-even", &precision)) {
    xpath_result_free(arg);
    return nullptr;
  }
  int64_t whole = 0;
  if (arg->kind == QUORVEL_XPATH_NUMBER && arg->integer_flag &&
      round_integer_half_even(arg->exact_integer, std::trunc(precision), &whole)) {
    xpath_result_free(arg);
    QuorvelXPathResult *r = fn_number_result(static_cast<double>(whole));
    if (r != nullptr) {
      r->integer_flag = 1;
      r->exact_integer = whole;
    }
    return r;
  }
  QuorvelXPathResult *rounded = nullptr;
  if (xpath_round_exact(ctx, arg, precision, DecimalRounding::kHalfEven, &rounded)) {
    xpath_result_free(arg);
    return rounded;
  }
  const bool single = fn_is_single_precision(arg);
  const bool double_typed = fn_is_double_typed(arg);
  const int32_t typed = arg->typed_flag;
  double x = result_to_number(arg);
  xpath_result_free(arg);
  // The exact value the double or float holds rounds (F&O 3.1: 150.015
  // as a float rounds to 150.01); past a few hundred digits either way it
  // keeps every digit or none.
  double value = std::isnan(precision) ? x
                                       : xpath_round_double_exact(
                                             x, static_cast<int>(std::clamp(std::trunc(precision), -400.0, 400.0)),
                                             DoubleTie::kToEven);
  if (single) value = static_cast<double>(static_cast<float>(value));
  QuorvelXPathResult *r = fn_number_result(value);
  if (r == nullptr) return nullptr;
  r->typed_flag = typed;
  if (single) r->type_name = "xs:float";
  if (double_typed) r->type_name = "xs:double";
  return r;
}

double random_number_of_seed(const char *seed, size_t length) {
  uint64_t h = 0x14650fb0739d0383ULL;
  for (size_t i = 0; i < length; ++i) {
    h ^= static_cast<unsigned char>(seed[i]);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 12;
  h ^= h << 25;
  h ^= h >> 27;
  uint64_t r = (h * 0x2545f4914f6cdd1dULL) >> 11;
  return static_cast<double>(r) * 1.1102230246251565e-16;
}

XPATH_CORE_HANDLER(fn_random_number_generator) {
  (void)user_data, (void)min_args, (void)max_args;
  double number = 0;
  if (nargs > 0) {
    QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
    if (arg == nullptr) return nullptr;
    char *seed = fn_is_empty_nodeset(arg) ? qv::rt_strdup("") : fn_result_text(ctx, arg);
    xpath_result_free(arg);
    if (seed == nullptr) return nullptr;
    number = random_number_of_seed(seed, std::strlen(seed));
    qv::rt_free(seed);
  } else {
    // Unseeded: the time in seconds mixed with the context's address, fed
    // through the same step as a seed of those eight bytes.
    uint64_t mix = static_cast<uint64_t>(std::time(nullptr)) * 0x5851f42d4c957f2dULL ^
                   static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ctx));
    number = random_number_of_seed(reinterpret_cast<const char *>(&mix), sizeof mix);
  }
  char text[64];
  std::to_chars_result written =
      std::to_chars(text, text + sizeof text - 1, number, std::chars_format::general, 17);
  *written.ptr = '\0';
  XPathMapBuilder builder{};
  xpath_map_builder_add(&builder, "number", text);
  QuorvelXPathResult *r = builder.failed ? nullptr : xpath_map_value(&builder);
  map_entries_free(&builder);
  return r;
}
