// The EXSLT string, set, math, date and regular-expression functions offered
// by the library.
#pragma once

#include "functions/support/core_functions.h"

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
XPATH_CORE_HANDLER(exslt_math_highest);
XPATH_CORE_HANDLER(exslt_math_lowest);
XPATH_CORE_HANDLER(exslt_math_log);
XPATH_CORE_HANDLER(exslt_math_exp);
XPATH_CORE_HANDLER(exslt_math_sin);
XPATH_CORE_HANDLER(exslt_math_cos);
XPATH_CORE_HANDLER(exslt_math_tan);
XPATH_CORE_HANDLER(exslt_math_asin);
XPATH_CORE_HANDLER(exslt_math_acos);
XPATH_CORE_HANDLER(exslt_math_atan);
XPATH_CORE_HANDLER(exslt_math_atan2);
XPATH_CORE_HANDLER(exslt_math_constant);
XPATH_CORE_HANDLER(exslt_math_random);
XPATH_CORE_HANDLER(exslt_str_align);
XPATH_CORE_HANDLER(exslt_str_encode_uri);
XPATH_CORE_HANDLER(exslt_str_decode_uri);
XPATH_CORE_HANDLER(exslt_set_has_same_node);
XPATH_CORE_HANDLER(exslt_regexp_test);
XPATH_CORE_HANDLER(exslt_regexp_match);
XPATH_CORE_HANDLER(exslt_regexp_replace);
XPATH_CORE_HANDLER(exslt_date_leap_year);
XPATH_CORE_HANDLER(exslt_date_date);
XPATH_CORE_HANDLER(exslt_date_time);
XPATH_CORE_HANDLER(exslt_date_add);
XPATH_CORE_HANDLER(exslt_date_add_duration);
XPATH_CORE_HANDLER(exslt_date_difference);
XPATH_CORE_HANDLER(exslt_date_duration);
XPATH_CORE_HANDLER(exslt_date_seconds);
XPATH_CORE_HANDLER(exslt_date_sum);

// Registers the date functions under their "date:" names.
void exslt_register_dates(XPathRegistry *registry);
// The date plus the duration in the form of the date's kind (widened as
// date:add widens it), "" when either does not read or the sum is out of
// range. A new heap string, NULL when memory runs out.
char *exslt_date_add_text(const char *date, const char *duration);
// Moves the members of source whose keep flag is set into a new result,
// with the ownership of its pseudo-nodes; releases the owned members left
// out and the source result. NULL when memory runs out.
QuorvelXPathResult *exslt_keep_members(QuorvelXPathResult *source, const bool *keep);

// Most characters str:padding writes.
inline constexpr double kExsltPaddingLimit = 1000000;

// Shared bodies: intersection (keep_common) and difference; leading and
// trailing.
QuorvelXPathResult *exslt_set_combo(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool keep_common);
QuorvelXPathResult *exslt_set_around(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool leading);
