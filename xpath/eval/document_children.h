// The document node as XPath sees it: the parent of every top-level node,
// whose children are the top-level elements, comments and processing
// instructions (and text a transform placed there). The white space the
// parser keeps around the root element for round trips, and the document
// type, are not nodes of this tree.
#pragma once

#include "core/records/node_records.h"

// Whether a node of the document's top-level list is a child of the
// document node.
bool xpath_top_level_visible(const QuorvelNode *node);
// The first child of the document node, and the child after a top-level
// node; NULL at the end.
QuorvelNode *xpath_document_first_child(const QuorvelDocument *doc);
QuorvelNode *xpath_next_top_level(const QuorvelNode *node);
// The document whose node is the parent of `node`: a node without a parent
// link that is the document's root element or in its top-level list. NULL
// for every other node (nodes inside an element, detached nodes, the
// parentless nodes of a rootless document).
QuorvelDocument *xpath_top_level_document(const QuorvelNode *node);
// The parent of a tree node: its parent element, or the document node
// (made on first use) for a top-level node; NULL otherwise.
QuorvelNode *xpath_parent_node(const QuorvelNode *node);
