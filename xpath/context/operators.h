// Operators of kind-12 syntax nodes: logic, comparisons, arithmetic
// (durations and dates included), ranges, concatenation and the node-set
// operators.
#pragma once

#include "xpath/front/ast.h"
#include "xpath/context/eval_context.h"

struct XPathNodeArray;

// A new result owned by the caller, or NULL (with a message when one is known).
QuorvelXPathResult *evaluate_operator(XPathEvalContext *ctx, const XPathAstNode *node);
// -1, 0 or 1: two decimal lexical forms compared exactly.
int xq_dec_str_cmp(const char *a, const char *b);

// The operator families, each given its two evaluated operands (which they
// take over and release).
QuorvelXPathResult *operator_compare(XPathEvalContext *ctx, XPathOperatorKind code, QuorvelXPathResult *left,
                                     QuorvelXPathResult *right);
// As operator_compare for eq, ne, lt, le, gt and ge: single strings and
// untyped values order as strings.
QuorvelXPathResult *operator_value_compare(XPathEvalContext *ctx, XPathOperatorKind code, QuorvelXPathResult *left,
                                           QuorvelXPathResult *right);
QuorvelXPathResult *operator_arithmetic(XPathEvalContext *ctx, XPathOperatorKind code, QuorvelXPathResult *left,
                                        QuorvelXPathResult *right);
QuorvelXPathResult *operator_range(XPathEvalContext *ctx, QuorvelXPathResult *left, QuorvelXPathResult *right);
// Whether the node is a range `a to b`.
bool xpath_is_range(const XPathAstNode *node);
// The number of items of the range node (xpath_is_range) from its bounds
// alone, whatever its size, without making them: the count() of it. NULL
// when a bound fails, with the error in the context.
QuorvelXPathResult *xpath_range_count(XPathEvalContext *ctx, const XPathAstNode *range);
// A general comparison of one xs:integer with a range (either side), under
// the typed rules, answered from the range's bounds without making its
// items: true with the answer in *answer (NULL when an operand failed);
// false when the comparison has another shape and runs as usual.
bool xpath_range_comparison(XPathEvalContext *ctx, const XPathAstNode *node, QuorvelXPathResult **answer);
QuorvelXPathResult *operator_nodeset(XPathEvalContext *ctx, XPathOperatorKind code, QuorvelXPathResult *left,
                                     QuorvelXPathResult *right);
// `E intersect $v` and `E except $v` where $v holds a node set in document
// order: each item of the evaluated `left` is looked up in the variable's
// own array by document rank (no copy of it, no scan), and `left` is
// filtered in place. False, with `left` untouched, when the shape does not
// apply and the operator must run as usual.
bool operator_nodeset_by_variable(XPathEvalContext *ctx, XPathOperatorKind code, QuorvelXPathResult *left,
                                  const XPathAstNode *right);

// New results of the simple kinds; NULL when memory runs out.
QuorvelXPathResult *xpath_boolean_result(bool value);
QuorvelXPathResult *xpath_number_result(double value);
// Takes over the heap string (NULL counts as no memory and gives NULL).
QuorvelXPathResult *xpath_string_result_take(char *text);

// The number a text begins with, read as strtod reads it in the "C" locale
// ("12abc" gives 12); 0 when it begins with none.
double xpath_leading_number(const char *text);
