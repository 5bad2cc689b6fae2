// Where the effective boolean value of XPath 2.0 and later (XPath 3.1
// §2.4.3) is an error: a sequence of two or more items whose first is not
// a node, or one item that is not a boolean, string, anyURI, untyped or
// numeric value (a date, duration, binary, QName, map, array or function).
#pragma once

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

// True when the value has no effective boolean value; FORG0006 is then set
// in the context with a message naming `where` ("boolean()", "if").
bool xpath_ebv_refused(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *where);
