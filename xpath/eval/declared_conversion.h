// The function conversion rules (XPath 3.1 §3.1.5.2) applied to the
// arguments and the result of a function with declared types: atomized,
// cast from xs:untypedAtomic, numbers and URIs promoted, then checked
// against the declared sequence type, else XPTY0004.
#pragma once

#include <cstddef>

#include "xpath/context/eval_context.h"

struct XPathNodeArray;

// The items converted to the declared type of `declared` (an
// XPATH_OP_DECLARED_TYPE node; NULL or one without a type passes the items
// as they are). Takes over `items`; NULL with the error in the context
// (XPTY0004, or the error of a cast that failed) when they do not fit.
// `parameter` is the 1-based parameter number the message names, 0 for
// the result.
XPathNodeArray *xpath_declared_items(XPathEvalContext *ctx, const XPathAstNode *declared, XPathNodeArray *items,
                                     size_t parameter);

// The same for a whole value (taken over), the result of a function body.
QuorvelXPathResult *xpath_declared_value(XPathEvalContext *ctx, const XPathAstNode *declared,
                                         QuorvelXPathResult *value);
