// A child step that keeps one position (`param[$n]`, `*[3]`) evaluated
// again and again from the same element, as an index loop over that
// element's children does: the children that pass the step's node test
// are listed once, and each later evaluation picks its position from the
// list instead of walking the children up to it. The list is kept in the
// evaluation's join cache (join_index.h), so it serves a whole XSLT run;
// it is made on the second evaluation of the same step from the same
// element in a row and dropped when the document's mutation counter moves.
#pragma once

#include <cstdint>

#include "xpath/context/eval_context.h"
#include "xpath/front/ast.h"

struct XPathChildPositions;

// For `step` (a child step) from `parent`, keeping the 1-based `position`:
// true when the list answers, with *found the child at that position or
// NULL when there is none; false when the caller walks the children.
bool xpath_child_positions_pick(XPathEvalContext *ctx, const XPathAstNode *step, QuorvelNode *parent,
                                uint64_t position, QuorvelNode **found);

void xpath_child_positions_free(XPathChildPositions *positions);
