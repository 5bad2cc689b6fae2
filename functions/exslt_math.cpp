// EXSLT math functions: plain doubles, without the single-precision and
// empty-sequence rules of the XPath math namespace.
#include <cmath>

#include "core/alloc.h"
#include "functions/exslt_functions.h"
#include "functions/handler_support.h"
#include "xpath/carrier_text.h"
#include "xpath/node_array.h"
#include "xpath/operators.h"

namespace {

// The largest (maximum) or smallest member value of a node set, each read
// as its leading number (0 when none); NaN for no members.
QuorvelXPathResult *exslt_math_extreme(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool maximum) {
  QuorvelXPathResult *arg = fn_eval_arg(ctx, args, nargs, 0);
  if (arg == nullptr) return nullptr;
  // NaN stands for "nothing seen yet", and it is also the answer when the argument is not a node
  // set or holds only markers.
  double best = NAN;
  bool ok = true;
  if (arg->kind == QUORVEL_XPATH_NODESET && arg->value.nodes != nullptr) {
    const XPathNodeArray *nodes = arg->value.nodes;
    for (uint64_t i = 0; i < nodes->count && ok; ++i) {
      if (xpath_item_is_marker(nodes->items[i])) continue;
      char *text = get_node_text(nodes->items[i]);
      // A failed read only clears ok, so the argument is still freed below before the call answers
      // NULL.
      if (text == nullptr) {
        ok = false;
        break;
      }
      double v = xpath_leading_number(text);
      qv::rt_free(text);
      // The isnan test lets the first value in, because a comparison with NaN is false. For the
      // maximum of 3, 7 and 5, best goes from NaN to 3 to 7, and 5 > 7 leaves it alone.
      if (std::isnan(best) || (maximum ? v > best : v < best)) best = v;
    }
  }
  // The argument is freed only here because the loop reads its nodes; best is a plain number and
  // outlives it.
  xpath_result_free(arg);
  return ok ? fn_number_result(best) : nullptr;
}

}  // namespace

XPATH_CORE_HANDLER(exslt_math_max) {
  (void)user_data, (void)min_args, (void)max_args;
  return exslt_math_extreme(ctx, args, nargs, true);
}

XPATH_CORE_HANDLER(exslt_math_min) {
  (void)user_data, (void)min_args, (void)max_args;
  return exslt_math_extreme(ctx, args, nargs, false);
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
  // A negative argument is no error: std::sqrt gives NaN, which becomes the result.
  return fn_number_result(std::sqrt(x));
}

XPATH_CORE_HANDLER(exslt_math_power) {
  (void)user_data, (void)min_args, (void)max_args;
  double base = 0, exponent = 0;
  // The exponent is not evaluated when the base has failed.
  if (!fn_eval_number(ctx, args, nargs, 0, &base) || !fn_eval_number(ctx, args, nargs, 1, &exponent)) return nullptr;
  return fn_number_result(std::pow(base, exponent));
}
