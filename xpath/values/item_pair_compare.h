// General comparisons of sequences that hold typed atomic items, one pair
// of items at a time (XPath 3.1 §3.7.1; XPath 2.0 §3.5.2 for the 1.0
// compatibility mode).
#pragma once

#include "xpath/front/ast.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

// Whether the comparison of these operands is one for the pairwise rules:
// under the typed rules two single atomic values of different classes
// (other than a string against an untyped value), or
// a sequence among the operands holds a typed atomic item (a string,
// number, boolean, date, duration, binary or QName item), nothing those
// rules do not read (maps, arrays, functions) is among them, no boolean
// operand takes the 1.0 compatibility mode's own rule, and it is not
// a sequence of nodes and untyped items against numbers alone or booleans
// alone (the node-set comparison reads those).
bool xpath_compares_item_pairs(const XPathEvalContext *ctx, const QuorvelXPathResult *left,
                               const QuorvelXPathResult *right);

// True (1) when some pair of items, one from each operand, satisfies the
// operator, else 0; -1 with the error in the context when a pair met
// before a satisfying one has no comparison (XPTY0004), an untyped value
// does not cast to the other item's type (FORG0001), or memory runs out.
// Under the typed rules an untyped value is cast to the other item's type
// (to xs:double against a number, compared as a string against a string or
// another untyped value); in the 1.0 compatibility mode a number on either
// side makes both numbers.
int xpath_compare_item_pairs(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                             const QuorvelXPathResult *right);
