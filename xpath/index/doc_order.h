// Sorting node sets into document order.
#pragma once

#include "quorvel.h"

struct XPathNodeArray;

// Sorts the set in place into document order (reverse order with `reverse`)
// and removes repeated items (keeping the first). The context document's nodes come first;
// nodes of other documents follow, grouped by document in the order the
// documents first appear in the set, each in its own document order; nodes
// of no document come last in their original order. The document node
// comes before its tree; an attribute after its element's namespace nodes
// and before carriers anchored on the element, all before its first child.
// 0, or -1 when memory runs out (the set is then left unchanged). Nothing is
// done for a NULL or one-item set, or a document without a root element.
int xpath_nodeset_sort_doc_order(QuorvelDocument *doc, XPathNodeArray *set, int reverse);
