// `//name` as one step: descendant-or-self::node() followed by a child step
// whose predicates cannot see positions selects exactly what a descendant
// step with that test and those predicates selects, in the same order, and
// saves building the set of every node of the tree first.
#pragma once

#include "xpath/front/ast.h"

// Fills *fused with the descendant step that replaces the pair and returns
// true when the pair can be fused; false otherwise. *fused borrows the
// second step's children and strings.
bool fuse_descendant_steps(const XPathAstNode *first, const XPathAstNode *second, XPathAstNode *fused);

// A predicate whose value is always a boolean (a logical operator or a
// comparison) and that never reads the position keeps the same items
// whichever context size and position it is evaluated with.
bool predicate_is_positionless(const XPathAstNode *predicate);
