// Handlers of the XPath 1.0 core functions and their XPath 2.0 companions
// in the standard table (ends-with, upper-case, lower-case, string-join).
#pragma once

#include "xpath/eval/function_registry.h"

// Gives the handlers one common signature, so that a declaration here and its definition elsewhere
// cannot drift apart. The macro also supplies the parameter names, which is why a body can use
// ctx, args and nargs without declaring them. Arguments arrive as unevaluated AST nodes: each
// handler decides which to evaluate and in what order, and returns a result or NULL on failure.
#define XPATH_CORE_HANDLER(name)                                                                     \
  QuorvelXPathResult *name(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data, \
                           int min_args, int max_args)

XPATH_CORE_HANDLER(xpath_func_last);
XPATH_CORE_HANDLER(xpath_func_position);
XPATH_CORE_HANDLER(xpath_func_count);
XPATH_CORE_HANDLER(xpath_func_true);
XPATH_CORE_HANDLER(xpath_func_false);
XPATH_CORE_HANDLER(xpath_func_boolean);
XPATH_CORE_HANDLER(xpath_func_not);
XPATH_CORE_HANDLER(xpath_func_id);
XPATH_CORE_HANDLER(xpath_func_lang);
XPATH_CORE_HANDLER(xpath_func_local_name);
XPATH_CORE_HANDLER(xpath_func_name);
XPATH_CORE_HANDLER(xpath_func_namespace_uri);

// The string search handlers in this group accept a third, collation argument, so their bodies
// check nargs themselves.
XPATH_CORE_HANDLER(xpath_func_string);
XPATH_CORE_HANDLER(xpath_func_concat);
XPATH_CORE_HANDLER(xpath_func_starts_with);
XPATH_CORE_HANDLER(xpath_func_ends_with);
XPATH_CORE_HANDLER(xpath_func_contains);
XPATH_CORE_HANDLER(xpath_func_substring);
XPATH_CORE_HANDLER(xpath_func_substring_before);
XPATH_CORE_HANDLER(xpath_func_substring_after);
XPATH_CORE_HANDLER(xpath_func_string_length);
XPATH_CORE_HANDLER(xpath_func_normalize_space);
XPATH_CORE_HANDLER(xpath_func_translate);
XPATH_CORE_HANDLER(xpath_func_upper_case);
XPATH_CORE_HANDLER(xpath_func_lower_case);
XPATH_CORE_HANDLER(xpath_func_string_join);

XPATH_CORE_HANDLER(xpath_func_number);
XPATH_CORE_HANDLER(xpath_func_sum);
XPATH_CORE_HANDLER(xpath_func_floor);
XPATH_CORE_HANDLER(xpath_func_ceiling);
XPATH_CORE_HANDLER(xpath_func_round);

// Rows whose functions the library does not provide yet: fails with
// "not implemented".
XPATH_CORE_HANDLER(fn_not_implemented);

