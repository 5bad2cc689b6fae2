// sum, avg, min and max under the typed rules of XPath 2.0 and later
// (F&O 3.1 §14.4): untyped values cast to xs:double, numbers promoted to
// their least common type and added exactly while they are integers or
// decimals, durations of one kind, and for min and max every ordered type.
#pragma once

#include <cstddef>

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

struct XPathAstNode;

enum class AggregateMode { Sum, Avg, Min, Max };

// The call with its arguments (the zero of sum, the collation of min and
// max); NULL with the message and code in the context when it fails.
QuorvelXPathResult *typed_aggregate(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, AggregateMode mode);
