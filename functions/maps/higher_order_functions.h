// Handlers of the higher-order functions.
#pragma once

#include "functions/support/core_functions.h"

XPATH_CORE_HANDLER(fn_function_lookup);
XPATH_CORE_HANDLER(fn_function_name);
XPATH_CORE_HANDLER(fn_function_arity);
XPATH_CORE_HANDLER(fn_for_each);
XPATH_CORE_HANDLER(fn_filter);
XPATH_CORE_HANDLER(fn_fold_left);
XPATH_CORE_HANDLER(fn_fold_right);
XPATH_CORE_HANDLER(fn_for_each_pair);
XPATH_CORE_HANDLER(fn_sort_seq);
XPATH_CORE_HANDLER(fn_apply);
XPATH_CORE_HANDLER(fn_map_for_each);
XPATH_CORE_HANDLER(fn_array_for_each);
XPATH_CORE_HANDLER(fn_array_filter);
XPATH_CORE_HANDLER(fn_array_fold_left);
XPATH_CORE_HANDLER(fn_array_fold_right);

// The fold of fold-left and fold-right over item texts; arguments 1 and 2
// are the start value and the function.
QuorvelXPathResult *hof_fold(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, char **items, size_t count,
                             bool from_right);
