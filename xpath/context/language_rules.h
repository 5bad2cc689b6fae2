// Which XPath rules an evaluation follows.
#pragma once

#include "xpath/context/eval_context.h"

// The typed rules of XPath 2.0 and later (XSLT 2.0 on, XQuery) outside the
// XPath 1.0 compatibility mode: operands keep their types, booleans have no
// arithmetic, a function taking one node refuses several. In comparisons
// the ordering operators compare strings and untyped values as strings, an
// untyped value met by a number is cast to xs:double, and a string or
// boolean met by a number is a type error.
inline bool xpath_typed_rules(const XPathEvalContext *ctx) { return ctx->language == kXPathLanguageStrict; }

// XPath 2.0 and later, strict or in the 1.0 compatibility mode: the later
// data model (typed atomic values, sequences of items, xs:double results).
inline bool xpath_later_rules(const XPathEvalContext *ctx) { return ctx->language != kXPathLanguage10; }

// XPath 1.0 compatibility mode in a 2.0 or later evaluation: arithmetic
// takes number() of the first item of each operand instead of refusing
// strings and sequences, a function's atomic parameter the first item.
inline bool xpath_compatibility_mode(const XPathEvalContext *ctx) {
  return ctx->language == kXPathLanguageCompatible;
}
