// Atomization of arrays (XPath 3.1 §2.4.2): an array stands for the
// atomized values of its members, flattened at any depth; a map or a
// function item has no typed value. Every place that atomizes a value --
// comparisons, ranges, arithmetic, casts, aggregates, data() and the
// atomic arguments of functions -- goes through this one walk.
#pragma once

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

// Replaces *value by a sequence in which every array is replaced by its
// members, arrays among them too, when it holds an array (the old value
// freed). False, the value left to the caller, when a map or a function
// item is among the items or the members (FOTY0013 set) or memory runs
// out. Values without arrays, maps or function items are left as they are.
bool xpath_atomize_arrays(XPathEvalContext *ctx, QuorvelXPathResult **value);
// The same walk leaving `value` as it is: *flat is a new flattened
// sequence (the caller frees it), or NULL when `value` holds no array.
bool xpath_atomized_arrays(XPathEvalContext *ctx, const QuorvelXPathResult *value, QuorvelXPathResult **flat);

// True when the value holds an array, a map or a function item: items that
// atomization replaces or refuses.
bool xpath_holds_unatomized_items(const QuorvelXPathResult *value);

// xpath_atomize_arrays under the typed rules of XPath 2.0 and later;
// outside them nothing changes. For the operands of comparisons and ranges
// (XPath 3.1 §3.7.1, §3.7.2, §3.3.1).
bool xpath_atomize_comparison_operand(XPathEvalContext *ctx, QuorvelXPathResult **operand);
