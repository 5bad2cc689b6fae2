// The nodes that the commonest selections of a transform take from one
// context node ("node()", "*", "text()", "@*" and "@*|node()"), gathered
// without an evaluation: the attributes of an element, then the children
// that pass the node-type test, in document order. The same nodes, in the
// same order, as the evaluator's child and attribute axes give.
#pragma once

#include <cstdint>

#include "quorvel.h"

enum XPathChildTest : uint32_t {
  kXPathNoChildren = 0,
  kXPathChildNodes = 1,     // node()
  kXPathChildElements = 2,  // *
  kXPathChildTexts = 3,     // text()
};

// A new node-set result (its attribute nodes owned by it), NULL when
// memory runs out. A context that has no children or attributes gives the
// empty set.
QuorvelXPathResult *xpath_select_children(QuorvelNode *context, bool attributes, XPathChildTest children);
