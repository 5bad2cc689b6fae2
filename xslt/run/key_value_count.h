// XTTE1020: from XSLT 2.0 on, a sort key value (xsl:sort) and a merge key
// value (xsl:merge-key) are each at most one item. In backwards-compatible
// mode the first item of a sort key stands, as XPath 1.0 took the first node.
#pragma once

#include "xpath/values/result.h"

struct XsltTransformState;

// Whether `value` is at most one item; otherwise fails the run with
// XTTE1020 (the message names the instruction and its line) and is false.
// Always true with `backwards_compatible`.
bool xslt_key_value_single(XsltTransformState *state, const QuorvelXPathResult *value, const char *instruction_name,
                           int32_t line, bool backwards_compatible);
