// Comparisons of xs:hexBinary and xs:base64Binary values: octet by octet,
// a shorter value before a longer one it begins.
#pragma once

#include "xpath/front/ast.h"
#include "xpath/context/eval_context.h"

// When an operand of a comparison is a single binary value, decides the
// comparison: true with *out the boolean answer (NULL with XPTY0004 set
// against a string or a binary value of the other type). False when the
// operands are not binary values; they are then left untouched.
bool binary_compare(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                    const QuorvelXPathResult *right, QuorvelXPathResult **out);
