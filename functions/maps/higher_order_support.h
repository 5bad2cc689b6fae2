// What the higher-order functions share: taking a function item from an
// argument, calling it, the truth of a call's result, appending a result's
// items to a sequence and turning a fold accumulator into a result.
#pragma once

#include <cstddef>

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

struct XPathAstNode;

// Evaluates a function argument: *function is the text of its first item
// (NULL when the result has no items). False when the call must fail
// (missing or failing argument, no memory).
bool hof_function_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **function);
// Calls the function item; NULL with a message when it is no function item
// or the call fails.
QuorvelXPathResult *hof_call(XPathEvalContext *ctx, const char *function, char **arguments, size_t count);
// A node set with items, a true boolean, a number neither zero nor NaN, or
// a non-empty string.
bool hof_truth(const QuorvelXPathResult *result);
// Appends every item of the result to the sequence; false when memory runs
// out.
bool seq_push_result(XPathEvalContext *ctx, QuorvelXPathResult *seq, const QuorvelXPathResult *result);
// The result a fold accumulator text stands for; takes the text. NULL only
// when memory runs out.
QuorvelXPathResult *fold_result_of(XPathEvalContext *ctx, char *text);
// The sequence when `ok`, else frees it and gives NULL.
QuorvelXPathResult *finish_seq(QuorvelXPathResult *seq, bool ok);
