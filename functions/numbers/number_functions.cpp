// number, floor, ceiling and round. floor, ceiling and round keep the
// numeric type of their argument (exact integers, xs:float) and, in XQuery
// mode, map the empty sequence to the empty sequence.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/support/core_functions.h"
#include "functions/numbers/exact_double_rounding.h"
#include "functions/support/handler_support.h"
#include "functions/support/text_algorithms.h"
#include "xpath/values/conversions.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/context/language_rules.h"

namespace {

constexpr const char *kFloatType = "xs:float";
constexpr const char *kDoubleType = "xs:double";

QuorvelXPathResult *floor_or_ceiling(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool floor) {
  if (nargs != 1) {
    xpath_context_error(ctx, floor ? "floor() requires exactly 1 argument" : "ceiling() requires exactly 1 argument");
    return nullptr;
  }
  QuorvelXPathResult *answer = nullptr;
  QuorvelXPathResult *arg = fn_eval_numeric_arg(ctx, args, nargs, floor ? "floor" : "ceiling", &answer);
  if (arg == nullptr) return answer;
  QuorvelXPathResult *rounded = nullptr;
  if (xpath_round_exact(ctx, arg, 0, floor ? DecimalRounding::kFloor : DecimalRounding::kCeiling, &rounded)) {
    xpath_result_free(arg);
    return rounded;
  }
  bool exact = arg->integer_flag != 0;
  int64_t integer = arg->exact_integer;
  int32_t typed = arg->typed_flag;
  bool single = fn_is_single_precision(arg);
  bool double_typed = fn_is_double_typed(arg);
  double x = result_to_number(arg);
  xpath_result_free(arg);
  x = floor ? std::floor(x) : std::ceil(x);
  QuorvelXPathResult *r = fn_number_result(x);
  if (!r) return nullptr;
  if (exact) {
    r->integer_flag = 1;
    r->exact_integer = integer;
    return r;
  }
  if (single) {
    r->value.number = static_cast<double>(static_cast<float>(x));
    r->type_name = kFloatType;
  }
  if (double_typed) r->type_name = kDoubleType;
  r->typed_flag = typed;
  return r;
}

}  // namespace

XPATH_CORE_HANDLER(xpath_func_number) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs > 1) {
    xpath_context_error(ctx, "number() takes 0 or 1 argument");
    return nullptr;
  }
  if (nargs == 0) {
    char *text = fn_context_string(ctx);
    if (!text) return nullptr;
    // XPath 2.0 on and XQuery read a text as the cast to xs:double does
    // ("INF", a leading '+'); XPath 1.0 rules read an XPath Number only.
    const bool as_double = xpath_later_rules(ctx);
    double value = as_double ? xpath_typed_number_text(text) : xpath_text_to_number(text, true);
    qv::rt_free(text);
    return fn_number_result(value);
  }
  QuorvelXPathResult *arg = fn_eval_atomized_arg(ctx, args, nargs, 0);
  if (arg == nullptr) return nullptr;
  double value = xpath_number_function_value_in(ctx, arg);
  xpath_result_free(arg);
  QuorvelXPathResult *r = fn_number_result(value);
  // In XPath 3.1 evaluation the answer is an xs:double, written as one.
  if (r != nullptr && xpath_later_rules(ctx)) r->type_name = "xs:double";
  return r;
}

XPATH_CORE_HANDLER(xpath_func_floor) {
  (void)user_data, (void)min_args, (void)max_args;
  return floor_or_ceiling(ctx, args, nargs, true);
}

XPATH_CORE_HANDLER(xpath_func_ceiling) {
  (void)user_data, (void)min_args, (void)max_args;
  return floor_or_ceiling(ctx, args, nargs, false);
}

XPATH_CORE_HANDLER(xpath_func_round) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 1 && nargs != 2) {
    xpath_context_error(ctx, "round() requires 1 or 2 arguments");
    return nullptr;
  }
  QuorvelXPathResult *answer = nullptr;
  QuorvelXPathResult *arg = fn_eval_numeric_arg(ctx, args, nargs, "round", &answer);
  if (arg == nullptr) return answer;
  double p = 0;
  if (nargs == 2 && !fn_eval_numeric_number(ctx, args, nargs, 1, "round", &p)) {
    xpath_result_free(arg);
    return nullptr;
  }
  // Any integer precision is allowed (F&O 3.1 §4.4.4); past a few hundred
  // digits either way a double keeps every digit or none, so the precision
  // is bounded there.
  if (std::isnan(p)) {
    xpath_result_free(arg);
    xpath_context_error(ctx, "XPTY0004: round(): the precision is not an integer");
    return nullptr;
  }
  p = std::clamp(p, -400.0, 400.0);
  QuorvelXPathResult *rounded = nullptr;
  if (xpath_round_exact(ctx, arg, p, DecimalRounding::kHalfUp, &rounded)) {
    xpath_result_free(arg);
    return rounded;
  }
  bool single = fn_is_single_precision(arg);
  bool double_typed = fn_is_double_typed(arg);
  bool exact = arg->integer_flag != 0;
  int64_t integer = arg->exact_integer;
  double x = result_to_number(arg);
  xpath_result_free(arg);
  // The exact value the double holds rounds, a tie toward positive
  // infinity.
  double value = xpath_round_double_exact(x, static_cast<int>(p), DoubleTie::kTowardPositive);
  if (single) value = static_cast<double>(static_cast<float>(value));
  QuorvelXPathResult *r = fn_number_result(value);
  if (!r) return nullptr;
  if (exact && p == 0) {
    r->integer_flag = 1;
    r->exact_integer = integer;
  }
  if (single) r->type_name = kFloatType;
  if (double_typed) r->type_name = kDoubleType;
  return r;
}
