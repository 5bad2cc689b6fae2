// Sorting node sets into document order.
#pragma once

#include "quorvel.h"

struct XPathNodeArray;

// Sorts the set in place into document order (reverse order with `reverse`)
// and removes repeated items (keeping the first). The context document's nodes come first;
// nodes of other documents follow, grouped by document in the order the
// documents first appear in the set, each in its own document order. Nodes
// outside a document's tree (a removed subtree, a node made but not yet
// inserted) follow that document's tree, and nodes of no document follow
// all documents: each such tree in its own document order, trees in the
// order the set first reaches them. Items that are no node come last in
// their original order. The document node
// comes before its tree; an attribute after its element's namespace nodes
// and before carriers anchored on the element, all before its first child.
// 0, or -1 when memory runs out (the set is then left unchanged). Nothing is
// done for a NULL or one-item set.
int xpath_nodeset_sort_doc_order(QuorvelDocument *doc, XPathNodeArray *set, int reverse);
