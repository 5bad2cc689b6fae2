// Which XPath rules an evaluation follows.
#pragma once

#include "xpath/context/eval_context.h"

// The typed rules of XPath 2.0 and later (XSLT 2.0 on, XQuery) outside the
// XPath 1.0 compatibility mode: operands keep their types, booleans have no
// arithmetic, a function taking one node refuses several. In comparisons
// the ordering operators compare strings and untyped values as strings, an
// untyped value met by a number is cast to xs:double, and a string or
// boolean met by a number is a type error.
inline bool xpath_typed_rules(const XPathEvalContext *ctx) {
  return (ctx->xsd_number_text || ctx->xquery_mode) && !ctx->xpath1_compatible;
}
