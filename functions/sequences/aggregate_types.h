// The types sum and avg accept (F&O 3.1 §14.4): numbers and untyped values
// (read as xs:double), or year-month durations only, or day-time durations
// only. Anything else, or a mix, is FORG0006.
#pragma once

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

// True when every item of the value may be summed with the others; else
// false with FORG0006 and a message naming the function in the context.
bool aggregate_items_summable(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *function);

// True when the typed items of the value share one type min and max can
// order (numbers, strings, or one other type); else false with FORG0006.
// Nodes and untyped values are read as what they meet.
bool aggregate_items_comparable(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *function);
