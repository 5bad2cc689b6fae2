// EXSLT math functions: plain doubles, without the single-precision and
// empty-sequence rules of the XPath math namespace.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/exslt/exslt_functions.h"
#include "functions/support/handler_support.h"
#include "functions/numbers/math_functions.h"
#include "xpath/values/conversions.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"

namespace {

// The number value of each member of a node set, in order; false when a
// member's text cannot be read for want of memory.
template <typename Visit>
bool each_member_number(const QuorvelXPathResult *arg, Visit visit) {
  if (arg->kind != QUORVEL_XPATH_NODESET || arg->value.nodes == nullptr) return true;
  const XPathNodeArray *nodes = arg->value.nodes;
  for (uint64_t i = 0; i < nodes->count; ++i) {
    if (xpath_item_is_marker(nodes->items[i])) continue;
    bool no_memory = false;
    double value = xpath_item_number(nodes->items[i], true, &no_memory);
    if (no_memory) return false;
    if (!visit(nodes->items[i], value)) break;
  }
  return true;
}

// The largest (maximum) or smallest member value of a node set; NaN for an
// empty set and as soon as one member is not a number.
bool extreme_of(const QuorvelXPathResult *arg, bool maximum, double *best) {
  *best = NAN;
  bool first = true;
  return each_member_number(arg, [&](QuorvelNode *, double value) {
    if (std::isnan(value)) {
      *best = NAN;
      return false;
    }
    if (first || (maximum ? value > *best : value < *best)) *best = value;
    first = false;
    return true;
  });
}

QuorvelXPathResult *exslt_math_extreme(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool maximum) {
  QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
  if (arg == nullptr) return nullptr;
  double best = NAN;
  bool ok = extreme_of(arg, maximum, &best);
  xpath_result_free(arg);
  return ok ? fn_number_result(best) : nullptr;
}

// The members whose value is the largest (highest) or smallest; none when
// one member is not a number.
QuorvelXPathResult *exslt_math_extreme_nodes(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool highest) {
  QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
  if (arg == nullptr) return nullptr;
  uint64_t count = arg->kind == QUORVEL_XPATH_NODESET && arg->value.nodes != nullptr ? arg->value.nodes->count : 0;
  auto *keep = static_cast<bool *>(qv::rt_calloc(count + 1, sizeof(bool)));
  double best = NAN;
  bool ok = keep != nullptr && extreme_of(arg, highest, &best);
  if (ok && !std::isnan(best)) {
    uint64_t i = 0;
    const XPathNodeArray *nodes = arg->value.nodes;
    for (; i < count; ++i) {
      if (xpath_item_is_marker(nodes->items[i])) continue;
      bool no_memory = false;
      keep[i] = xpath_item_number(nodes->items[i], true, &no_memory) == best;
      if (no_memory) ok = false;
    }
  }
  if (!ok) {
    qv::rt_free(keep);
    xpath_result_free(arg);
    return nullptr;
  }
  QuorvelXPathResult *result = count == 0 ? (xpath_result_free(arg), fn_nodeset_result(xpath_nodeset_new()))
                                          : exslt_keep_members(arg, keep);
  qv::rt_free(keep);
  return result;
}

// One argument through a function of a double.
template <double (*F)(double)>
QuorvelXPathResult *unary(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs) {
  double x = 0;
  if (!fn_eval_number(ctx, args, nargs, 0, &x)) return nullptr;
  return fn_number_result(F(x));
}

double log_of(double x) { return std::log(x); }
double exp_of(double x) { return std::exp(x); }
double sin_of(double x) { return std::sin(x); }
double cos_of(double x) { return std::cos(x); }
double tan_of(double x) { return std::tan(x); }
double asin_of(double x) { return std::asin(x); }
double acos_of(double x) { return std::acos(x); }
double atan_of(double x) { return std::atan(x); }

// The digits of each constant math:constant knows, cut to the precision
// asked for (counted in characters, the leading digit and point included).
struct NamedConstant {
  std::string_view name;
  std::string_view digits;
};
constexpr NamedConstant kConstants[] = {
    {"PI", "3.1415926535897932384626433832795028841971693993751"},
    {"E", "2.71828182845904523536028747135266249775724709369996"},
    {"SQRRT2", "1.41421356237309504880168872420969807856967187537694"},
    {"LN2", "0.69314718055994530941723212145817656807550013436025"},
    {"LN10", "2.30258509299404568402"},
    {"LOG2E", "1.4426950408889634074"},
    {"SQRT1_2", "0.70710678118654752440"},
};

}  // namespace

XPATH_CORE_HANDLER(exslt_math_max) {
  (void)user_data, (void)min_args, (void)max_args;
  return exslt_math_extreme(ctx, args, nargs, true);
}

XPATH_CORE_HANDLER(exslt_math_min) {
  (void)user_data, (void)min_args, (void)max_args;
  return exslt_math_extreme(ctx, args, nargs, false);
}

XPATH_CORE_HANDLER(exslt_math_highest) {
  (void)user_data, (void)min_args, (void)max_args;
  return exslt_math_extreme_nodes(ctx, args, nargs, true);
}

XPATH_CORE_HANDLER(exslt_math_lowest) {
  (void)user_data, (void)min_args, (void)max_args;
  return exslt_math_extreme_nodes(ctx, args, nargs, false);
}

XPATH_CORE_HANDLER(exslt_math_log) {
  (void)user_data, (void)min_args, (void)max_args;
  return unary<log_of>(ctx, args, nargs);
}

XPATH_CORE_HANDLER(exslt_math_exp) {
  (void)user_data, (void)min_args, (void)max_args;
  return unary<exp_of>(ctx, args, nargs);
}

XPATH_CORE_HANDLER(exslt_math_sin) {
  (void)user_data, (void)min_args, (void)max_args;
  return unary<sin_of>(ctx, args, nargs);
}

XPATH_CORE_HANDLER(exslt_math_cos) {
  (void)user_data, (void)min_args, (void)max_args;
  return unary<cos_of>(ctx, args, nargs);
}

XPATH_CORE_HANDLER(exslt_math_tan) {
  (void)user_data, (void)min_args, (void)max_args;
  return unary<tan_of>(ctx, args, nargs);
}

XPATH_CORE_HANDLER(exslt_math_asin) {
  (void)user_data, (void)min_args, (void)max_args;
  return unary<asin_of>(ctx, args, nargs);
}

XPATH_CORE_HANDLER(exslt_math_acos) {
  (void)user_data, (void)min_args, (void)max_args;
  return unary<acos_of>(ctx, args, nargs);
}

XPATH_CORE_HANDLER(exslt_math_atan) {
  (void)user_data, (void)min_args, (void)max_args;
  return unary<atan_of>(ctx, args, nargs);
}

XPATH_CORE_HANDLER(exslt_math_atan2) {
  (void)user_data, (void)min_args, (void)max_args;
  double y = 0, x = 0;
  if (!fn_eval_number(ctx, args, nargs, 0, &y) || !fn_eval_number(ctx, args, nargs, 1, &x)) return nullptr;
  return fn_number_result(std::atan2(y, x));
}

// EXSLT defines math:constant only for the constants it lists and a number
// of digits: another name, or a precision that is no number, leaves the
// call undefined, which XSLT makes a dynamic error (XTDE1420). A precision
// below one asks for no digit at all: NaN.
XPATH_CORE_HANDLER(exslt_math_constant) {
  (void)user_data, (void)min_args, (void)max_args;
  char *name = nullptr;
  double precision = 0;
  if (!fn_eval_string(ctx, args, nargs, 0, &name)) return nullptr;
  if (!fn_eval_number(ctx, args, nargs, 1, &precision)) {
    qv::rt_free(name);
    return nullptr;
  }
  const NamedConstant *known = nullptr;
  for (const NamedConstant &constant : kConstants)
    if (constant.name == name) known = &constant;
  if (known == nullptr || std::isnan(precision)) {
    if (known == nullptr)
      xpath_context_error(ctx, "XTDE1420: math:constant: '%s' is not one of the constants EXSLT defines", name);
    else
      xpath_context_error(ctx, "XTDE1420: math:constant: the precision of '%s' is not a number", name);
    qv::rt_free(name);
    return nullptr;
  }
  qv::rt_free(name);
  double value = NAN;
  if (precision >= 1) {
    size_t length = precision < static_cast<double>(known->digits.size()) ? static_cast<size_t>(precision)
                                                                           : known->digits.size();
    value = xpath_text_to_number(known->digits.substr(0, length), true);
  }
  return fn_number_result(value);
}

XPATH_CORE_HANDLER(exslt_math_random) {
  (void)args, (void)nargs, (void)user_data, (void)min_args, (void)max_args;
  // Seeded by the clock and the evaluation's address: each call differs.
  uint64_t mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ctx)) * 0x5851f42d4c957f2dULL;
  return fn_number_result(random_number_of_seed(reinterpret_cast<const char *>(&mix), sizeof mix));
}

XPATH_CORE_HANDLER(exslt_math_abs) {
  (void)user_data, (void)min_args, (void)max_args;
  double x = 0;
  if (!fn_eval_number(ctx, args, nargs, 0, &x)) return nullptr;
  return fn_number_result(std::fabs(x));
}

XPATH_CORE_HANDLER(exslt_math_sqrt) {
  (void)user_data, (void)min_args, (void)max_args;
  double x = 0;
  if (!fn_eval_number(ctx, args, nargs, 0, &x)) return nullptr;
  return fn_number_result(std::sqrt(x));
}

XPATH_CORE_HANDLER(exslt_math_power) {
  (void)user_data, (void)min_args, (void)max_args;
  double base = 0, exponent = 0;
  if (!fn_eval_number(ctx, args, nargs, 0, &base) || !fn_eval_number(ctx, args, nargs, 1, &exponent)) return nullptr;
  return fn_number_result(std::pow(base, exponent));
}
