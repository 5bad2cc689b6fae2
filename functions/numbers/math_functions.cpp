// The XPath math namespace: the functions of one argument keep the single
// precision of an xs:float argument and, in XQuery mode, map the empty
// sequence to the empty sequence; pow and atan2 are plain doubles.
#include <cmath>

#include "functions/support/handler_support.h"
#include "functions/numbers/math_functions.h"

namespace {

// The argument comes from fn_eval_numeric_arg; when it gives none, the call ends with whatever it
// left in answer. The flags and the number are read before arg is freed, since the result is a new
// object that carries them on.
QuorvelXPathResult *unary(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const char *name,
                          double (*f)(double)) {
  QuorvelXPathResult *answer = nullptr;
  QuorvelXPathResult *arg = fn_eval_numeric_arg(ctx, args, nargs, name, &answer);
  if (arg == nullptr) return answer;
  bool single = fn_is_single_precision(arg);
  int32_t typed = arg->typed_flag;
  double x = result_to_number(arg);
  xpath_result_free(arg);
  double y = f(x);
  // f works in double precision; an xs:float argument has its result rounded to float once, here
  // at the end.
  QuorvelXPathResult *r = fn_number_result(single ? static_cast<double>(static_cast<float>(y)) : y);
  if (r == nullptr) return nullptr;
  if (single) r->type_name = "xs:float";
  r->typed_flag = typed;
  return r;
}

// Two arguments, each evaluated; one that fails stops the call.
QuorvelXPathResult *binary(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const char *name,
                           double (*f)(double, double)) {
  double a = 0, b = 0;
  // The || leaves argument 1 unevaluated when argument 0 fails.
  if (!fn_eval_numeric_number(ctx, args, nargs, 0, name, &a) || !fn_eval_numeric_number(ctx, args, nargs, 1, name, &b))
    return nullptr;
  return fn_number_result(f(a, b));
}

double exp10_of(double x) { return std::pow(10.0, x); }

}  // namespace

// The standard functions are overloaded; the lambda picks the double overload and, having no
// captures, converts to the plain pointer that unary takes. A value outside the domain raises no
// error here: math:sqrt of -1 yields NaN.
#define MATH_UNARY(handler, name, function)                       \
  XPATH_CORE_HANDLER(handler) {                              \
    (void)user_data, (void)min_args, (void)max_args;         \
    return unary(ctx, args, nargs, name, [](double x) { return function(x); }); \
  }

MATH_UNARY(fn_sqrt, "math:sqrt", std::sqrt)
MATH_UNARY(fn_exp, "math:exp", std::exp)
MATH_UNARY(fn_exp10, "math:exp10", exp10_of)
MATH_UNARY(fn_log, "math:log", std::log)
MATH_UNARY(fn_log10, "math:log10", std::log10)
MATH_UNARY(fn_sin, "math:sin", std::sin)
MATH_UNARY(fn_cos, "math:cos", std::cos)
MATH_UNARY(fn_tan, "math:tan", std::tan)
MATH_UNARY(fn_asin, "math:asin", std::asin)
MATH_UNARY(fn_acos, "math:acos", std::acos)
MATH_UNARY(fn_atan, "math:atan", std::atan)

XPATH_CORE_HANDLER(fn_pow) {
  (void)user_data, (void)min_args, (void)max_args;
  // std::pow gives 1 for any base with exponent 0, NaN included.
  return binary(ctx, args, nargs, "math:pow", [](double x, double y) { return std::pow(x, y); });
}

XPATH_CORE_HANDLER(fn_atan2) {
  (void)user_data, (void)min_args, (void)max_args;
  // The first XPath argument is y and the second x, the order std::atan2 takes.
  return binary(ctx, args, nargs, "math:atan2", [](double y, double x) { return std::atan2(y, x); });
}

XPATH_CORE_HANDLER(fn_pi) {
  (void)ctx, (void)args, (void)nargs, (void)user_data, (void)min_args, (void)max_args;
  return fn_number_result(3.141592653589793);
}
