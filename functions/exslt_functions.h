// The EXSLT string, set and math functions offered by the library.
#pragma once

#include "functions/core_functions.h"

XPATH_CORE_HANDLER(exslt_str_replace);
XPATH_CORE_HANDLER(exslt_str_tokenize);
XPATH_CORE_HANDLER(exslt_str_split);
XPATH_CORE_HANDLER(exslt_str_concat);
XPATH_CORE_HANDLER(exslt_str_padding);
XPATH_CORE_HANDLER(exslt_set_distinct);
XPATH_CORE_HANDLER(exslt_set_intersection);
XPATH_CORE_HANDLER(exslt_set_difference);
XPATH_CORE_HANDLER(exslt_set_leading);
XPATH_CORE_HANDLER(exslt_set_trailing);
XPATH_CORE_HANDLER(exslt_math_max);
XPATH_CORE_HANDLER(exslt_math_min);
XPATH_CORE_HANDLER(exslt_math_abs);
XPATH_CORE_HANDLER(exslt_math_sqrt);
XPATH_CORE_HANDLER(exslt_math_power);

// Most characters str:padding writes.
inline constexpr double kExsltPaddingLimit = 1000000;

// Shared bodies: intersection (keep_common) and difference; leading and
// trailing.
QuorvelXPathResult *exslt_set_combo(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool keep_common);
QuorvelXPathResult *exslt_set_around(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool leading);
