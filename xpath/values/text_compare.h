// Comparisons of two texts and of two doubles under a general comparison
// operator, shared by the comparison of whole operands and of single items.
#pragma once

#include "xpath/front/ast.h"
#include "xpath/context/eval_context.h"

// Doubles under the operator; NaN is false under every operator but !=.
bool xpath_numbers_hold(XPathOperatorKind code, double a, double b);

enum class TextVerdict { kTrue, kFalse, kUndecided };

// Two texts: as durations when both read as durations, as dates and times
// when both look like them, else (for = and !=, and for ordering under
// the typed XPath 2.0 rules) bytewise, which is codepoint order in UTF-8.
// Undecided for ordering under the XPath 1.0 rules, where texts compare as
// numbers.
TextVerdict xpath_compare_texts(XPathEvalContext *ctx, XPathOperatorKind code, const char *a, const char *b);
