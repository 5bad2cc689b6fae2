// Adds the EXSLT functions to a registry under their prefixed names, each
// by find-or-append. The math functions that share a local name with one of
// the standard math namespace (sqrt, log, sin, ...) are kept apart, under
// "exslt-math:", so that each namespace reaches its own.
#include "functions/exslt/exslt_functions.h"
#include "functions/registry/standard_table.h"
#include "xpath/eval/function_registry.h"
#include "xpath/eval/registry_services.h"

namespace {

constexpr StandardRow kExsltRows[] = {
    {"str:replace", exslt_str_replace, 3, 3},
    {"str:tokenize", exslt_str_tokenize, 1, 2},
    {"str:split", exslt_str_split, 1, 2},
    {"str:align", exslt_str_align, 2, 3},
    {"str:encode-uri", exslt_str_encode_uri, 2, 3},
    {"str:decode-uri", exslt_str_decode_uri, 1, 2},
    {"str:concat", exslt_str_concat, 1, 1},
    {"str:padding", exslt_str_padding, 1, 2},
    {"regexp:test", exslt_regexp_test, 2, 3},
    {"regexp:match", exslt_regexp_match, 2, 3},
    {"regexp:replace", exslt_regexp_replace, 3, 4},
    {"set:distinct", exslt_set_distinct, 1, 1},
    {"set:intersection", exslt_set_intersection, 2, 2},
    {"set:difference", exslt_set_difference, 2, 2},
    {"set:leading", exslt_set_leading, 2, 2},
    {"set:trailing", exslt_set_trailing, 2, 2},
    {"set:has-same-node", exslt_set_has_same_node, 2, 2},
    {"math:max", exslt_math_max, 1, 1},
    {"math:min", exslt_math_min, 1, 1},
    {"math:abs", exslt_math_abs, 1, 1},
    {"exslt-math:sqrt", exslt_math_sqrt, 1, 1},
    {"math:power", exslt_math_power, 2, 2},
    {"math:highest", exslt_math_highest, 1, 1},
    {"math:lowest", exslt_math_lowest, 1, 1},
    {"math:constant", exslt_math_constant, 2, 2},
    {"math:random", exslt_math_random, 0, 0},
    {"exslt-math:log", exslt_math_log, 1, 1},
    {"exslt-math:exp", exslt_math_exp, 1, 1},
    {"exslt-math:sin", exslt_math_sin, 1, 1},
    {"exslt-math:cos", exslt_math_cos, 1, 1},
    {"exslt-math:tan", exslt_math_tan, 1, 1},
    {"exslt-math:asin", exslt_math_asin, 1, 1},
    {"exslt-math:acos", exslt_math_acos, 1, 1},
    {"exslt-math:atan", exslt_math_atan, 1, 1},
    {"exslt-math:atan2", exslt_math_atan2, 2, 2},
};

}  // namespace

void quorvel_exslt_register(XPathRegistry *registry) {
  if (registry == nullptr) return;
  register_rows(registry, kExsltRows);
  exslt_register_dates(registry);
}
