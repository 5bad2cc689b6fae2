// What a function parameter of type xs:numeric? accepts under the XPath
// 2.0+ function conversion rules.
#pragma once

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

// Checks the value given for a numeric parameter (abs, ceiling, floor,
// round, round-half-to-even, the math functions). Under the typed rules a
// number, an untyped value (cast to xs:double), a node (atomized to an
// untyped value) and the empty sequence pass; an xs:string, an xs:boolean,
// any other atomic type, or more than one item is XPTY0004 (XPath 3.1
// §3.1.5.2). The XPath 1.0 rules and the compatibility mode take any value
// through number(). False with the code and message set when refused.
bool xpath_check_numeric_argument(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *function);
