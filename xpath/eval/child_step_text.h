// The string value of a lone child step (`name` or `child::name`: one
// unprefixed name test, no predicates) read straight from the tree: the
// text of the first child element the test passes, found without listing
// the others or building a node set. The XPath 1.0 string arguments and
// the XSLT 1.0 value-of and sort keys take this shortcut.
#pragma once

#include "xpath/context/eval_context.h"
#include "xpath/front/ast.h"

// The name test of `step` when the step is such a lone child step, else
// NULL.
const XPathAstNode *xpath_lone_child_name_test(const XPathAstNode *step);

// When `step` is a lone child step and `context` an element: true, with
// *out the text of the first child element the step selects ("" when there
// is none; NULL when memory ran out). With `ctx` the name test passes as
// the evaluator passes it; without one, the child must be in no namespace.
// False (and *out untouched) when the shortcut does not apply.
bool xpath_child_step_text(XPathEvalContext *ctx, const XPathAstNode *step, const QuorvelNode *context, char **out);
