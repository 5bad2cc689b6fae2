// Recognising the predicates a join table can answer.
#pragma once

#include "xpath/front/ast.h"

struct JoinShape {
  const XPathAstNode *relative;  // path of plain steps from the candidate
  const XPathAstNode *key;       // the side that does not depend on the candidate
};

// True for `relative = key` or `key = relative` (general comparison): the
// relative side a path of steps with node tests only, the key a string
// literal, a variable, `current()`, a path from the root or a path from a
// variable or `current()`.
bool xpath_join_shape(const XPathAstNode *predicate, JoinShape *shape);
