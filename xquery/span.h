// Embedded expressions of a query: finding where one ends, and compiling it.
#pragma once

#include "xpath/front/ast.h"
#include "xquery/cursor.h"
#include "xquery/text_buffer.h"

struct XqSpanRules {
  bool comma_stop;  // a ',' at depth 0 ends the expression
  bool nested_flwor;  // the expression may itself be a FLWOR expression
};

// Moves the cursor to the first byte after one embedded expression.
void scan_expr_segment(XqCursor &cursor, XqSpanRules rules);
// The XPath text for the bytes from `start` to `end`: string constructors,
// ordered/unordered braces and direct constructors rewritten, in that
// order. False when the rewrite fails (memory, nesting, an unreadable
// start tag).
bool xq_rewrite_span(const char *start, const char *end, XqBuffer &out);
// Compiles the bytes from `start` to `end` into an XPath syntax tree after
// rewriting string constructors, ordered/unordered braces and direct
// constructors; NULL for an empty span, a rejected text or no memory.
XPathAstNode *parse_expr_span(const char *start, const char *end);
