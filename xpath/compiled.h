// Compiled expressions: the caller-owned handle over a cached syntax tree.
#pragma once

#include <cstdint>

#include "quorvel.h"
#include "xpath/ast.h"

struct QuorvelXPathCompiled {
  char *text;  // heap copy of the expression
  uint64_t length;
  // The cached tree, with one reference held in the expression cache for
  // the handle's whole life, so it outlives an eviction of its entry.
  XPathAstNode *tree;
};
