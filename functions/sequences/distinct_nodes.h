// distinct-values over a set of nodes under the codepoint collation: each
// node atomizes to an xs:untypedAtomic of its string value, read straight
// from the tree into a block of the call's texts and looked up among the
// values kept so far; the text of a value already kept is taken back at
// once. No text is made per node that is not a new value, and the nodes
// need no references or copies of their own.
#pragma once

#include "xpath/context/eval_context.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"

// Whether the set holds only nodes (no atomic items), so that
// push_distinct_node_values may take it.
bool distinct_nodes_apply(const XPathNodeArray *nodes);
// Appends to `seq` the distinct values of the nodes, in the order of their
// first occurrence. False when memory runs out.
bool push_distinct_node_values(XPathEvalContext *ctx, const XPathNodeArray *nodes, QuorvelXPathResult *seq);
