// Atomization of the operands of comparisons and ranges (XPath 3.1 §3.7.1,
// §3.7.2, §3.3.1): an array
// stands for its members, flattened; a map or a function item has no typed
// value.
#pragma once

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

// Replaces *operand by a sequence in which every array is replaced by its
// members, when it holds an array (the old value freed). Outside the typed
// rules nothing changes. False, the operand left to the caller, when a map
// or a function item is among the items (FOTY0013 set) or memory runs out.
bool xpath_atomize_comparison_operand(XPathEvalContext *ctx, QuorvelXPathResult **operand);
