// Mapping an expression over the items of a set, for a function call that
// stands as a step of a path («a/count(b)»).
#pragma once

#include "xpath/context/eval_context.h"

struct XPathNodeArray;

// Evaluates the expression once per item (the item as context node, its
// 1-based index as position, the item count as size) and returns the
// string values as carriers, in a sequence that owns them; NULL when an
// evaluation fails (its message stays) or memory runs out. The context's
// node, position and size are restored. A NULL source gives an empty result.
XPathNodeArray *xpath_map_fn_over(XPathEvalContext *ctx, const XPathNodeArray *source, const XPathAstNode *expr);
// Evaluates the expression once per item (focus as above) and concatenates
// the results: a node set gives all its items (its pseudo-nodes move with
// their ownership), any other value one carrier of that typed value. NULL
// when an evaluation fails (its message stays) or memory runs out; the
// context's focus is restored.
// After a path step that is an expression (`a/(b, c)`, `a/f()`): nodes are
// put in document order without repeats, atomic values stay as they come,
// and both in one result fail with XPTY0018. False on that error or when
// memory runs out.
bool xpath_order_path_step(XPathEvalContext *ctx, XPathNodeArray *set);
XPathNodeArray *xpath_map_items_over(XPathEvalContext *ctx, const XPathNodeArray *source, const XPathAstNode *expr);
