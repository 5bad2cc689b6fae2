// last, position, count, true, false, boolean and not.
#include "core/memory/alloc.h"
#include "xpath/context/operators.h"
#include "xpath/values/effective_boolean.h"
#include "functions/support/core_functions.h"
#include "functions/support/handler_support.h"
#include "xpath/values/node_array.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/number_text.h"

// Answers calls about the focus, the two truth constants, the length of a sequence and its
// effective boolean value. The handlers that work check their argument count themselves, ignoring
// the registered range, and return NULL when the call fails. Those taking an argument evaluate it
// with fn_eval_arg, read what they need and free that result before building their own.
XPATH_CORE_HANDLER(xpath_func_last) {
  (void)args, (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 0) {
    xpath_context_error(ctx, "last() takes no arguments");
    return nullptr;
  }
  // Without a context node there is no focus, and `size` would be meaningless.
  if (ctx->context_node == nullptr) {
    xpath_absent_focus_error(ctx, "last()");
    return nullptr;
  }
  return fn_number_result(static_cast<double>(ctx->size));
}

XPATH_CORE_HANDLER(xpath_func_position) {
  (void)args, (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 0) {
    xpath_context_error(ctx, "position() takes no arguments");
    return nullptr;
  }
  // Tested before `position` is read, for the same reason as in last().
  if (ctx->context_node == nullptr) {
    xpath_absent_focus_error(ctx, "position()");
    return nullptr;
  }
  return fn_number_result(static_cast<double>(ctx->position));
}

XPATH_CORE_HANDLER(xpath_func_true) {
  (void)args, (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 0) {
    xpath_context_error(ctx, "true() takes no arguments");
    return nullptr;
  }
  return fn_boolean_result(true);
}

XPATH_CORE_HANDLER(xpath_func_false) {
  (void)args, (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 0) {
    xpath_context_error(ctx, "false() takes no arguments");
    return nullptr;
  }
  return fn_boolean_result(false);
}

XPATH_CORE_HANDLER(xpath_func_count) {
  (void)user_data, (void)min_args, (void)max_args;
  // Must come first, because args[0] is read below before any evaluation.
  if (nargs != 1) {
    xpath_context_error(ctx, "count() requires exactly 1 argument");
    return nullptr;
  }
  // A range is counted from its bounds: `count(1 to 10000000000)` makes
  // no item.
  if (xpath_is_range(args[0])) return xpath_range_count(ctx, args[0]);
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (!r) return nullptr;
  // A result that is not a node set is one item, so count("a") is 1. A node set without an array
  // is the empty sequence and gives 0.
  double count = 1;
  if (r->kind == QUORVEL_XPATH_NODESET) count = r->value.nodes ? static_cast<double>(r->value.nodes->count) : 0;
  xpath_result_free(r);
  return fn_number_result(count);
}

XPATH_CORE_HANDLER(xpath_func_boolean) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 1) {
    xpath_context_error(ctx, "boolean() requires exactly 1 argument");
    return nullptr;
  }
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (!r) return nullptr;
  // The refusal test precedes the conversion, which yields a plain truth value and could not
  // report an error. The argument is still owned here and must be freed on this path too.
  if (xpath_ebv_refused(ctx, r, "boolean()")) {
    xpath_result_free(r);
    return nullptr;
  }
  // The same truth as not() and the bytecode's boolean: a single atomic
  // item in a sequence counts by its own value.
  bool value = xpath_to_boolean(r) != 0;
  xpath_result_free(r);
  return fn_boolean_result(value);
}

XPATH_CORE_HANDLER(xpath_func_not) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 1) {
    xpath_context_error(ctx, "not() requires exactly 1 argument");
    return nullptr;
  }
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (!r) return nullptr;
  if (xpath_ebv_refused(ctx, r, "not()")) {
    xpath_result_free(r);
    return nullptr;
  }
  // Negates the same conversion boolean() uses, after the same refusal test, so the two are
  // opposite for every value they accept.
  bool value = !xpath_to_boolean(r);
  xpath_result_free(r);
  return fn_boolean_result(value);
}

// Fails whatever the arguments are, and does not evaluate them.
XPATH_CORE_HANDLER(fn_not_implemented) {
  (void)args, (void)nargs, (void)user_data, (void)min_args, (void)max_args;
  xpath_context_error(ctx, "not implemented");
  return nullptr;
}
