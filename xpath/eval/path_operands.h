// The left operand of a path operator (`E1/E2`, `E1//E2`) under the XPath
// 2.0+ rules.
#pragma once

#include "xpath/context/eval_context.h"
#include "xpath/values/result.h"

struct XPathNodeArray;

// True when every item of the set is a node. Under the XPath 2.0+ rules
// (the compatibility mode included) an atomic value, a map, an array or a
// function item among them fails with XPTY0019 (XPath 3.1 §3.3.1.1: E1 of
// E1/E2 must give nodes, whatever E2 is); XPath 1.0 keeps its own rules and
// answers true.
bool xpath_path_set_is_nodes(XPathEvalContext *ctx, const XPathNodeArray *set);
// The same for a value: a value that is no node set is an atomic item.
bool xpath_path_value_is_nodes(XPathEvalContext *ctx, const QuorvelXPathResult *value);
