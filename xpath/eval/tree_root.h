// The root of a node's tree as XPath sees it: the document node above a
// document's nodes, or the topmost node of a tree without one (a parentless
// element, text or attribute a transform made, and everything below it).
#pragma once

#include "core/records/node_records.h"

struct XPathEvalContext;

// The parent of any node: the owner element of an attribute or namespace
// node, else the tree parent (xpath_parent_node); NULL at the root.
QuorvelNode *xpath_any_parent(const QuorvelNode *node);
// The root of the node's tree (fn:root): the topmost node on the parent
// chain. NULL only for NULL.
QuorvelNode *xpath_tree_root(const QuorvelNode *node);
// The document whose document node roots the tree of the context node, for
// a path that starts with `/` (XPath 3.1 §3.3.5), into *doc; false, with
// XPDY0050 in the context's message, when the tree's root is no document
// node. A node the library holds outside any document answers with the
// evaluation's document.
bool xpath_path_root_document(XPathEvalContext *ctx, QuorvelDocument **doc);
