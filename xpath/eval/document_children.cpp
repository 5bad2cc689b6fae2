// The document node's children and the parent of top-level nodes.
#include "xpath/eval/document_children.h"

#include "core/records/document.h"
#include "core/tree/document_toplevel.h"
#include "core/records/node.h"
#include "xpath/eval/tree_cursor.h"

// Only text carrying kTextFlagOutsideRoot and the document type are hidden; a kind not listed here
// counts as visible.
bool xpath_top_level_visible(const QuorvelNode *node) {
  switch (node->kind) {
    case QUORVEL_NODE_TEXT:
      return (node->flags & kTextFlagOutsideRoot) == 0;
    case QUORVEL_NODE_DOCTYPE:
      return false;
    default:
      return true;
  }
}

QuorvelNode *xpath_document_first_child(const QuorvelDocument *doc) {
  if (doc == nullptr) return nullptr;
  // Without a top-level list the root element is the only child, and a document with neither has
  // none.
  if (doc->first_top == nullptr) {
    QuorvelElement *root = document_root_element(doc);
    return root != nullptr ? &root->header : nullptr;
  }
  QuorvelNode *first = doc->first_top;
  // The head of the list may itself be hidden, in which case the search goes on from it.
  return xpath_top_level_visible(first) ? first : xpath_next_top_level(first);
}

QuorvelNode *xpath_next_top_level(const QuorvelNode *node) {
  QuorvelNode *next = walk_next_sibling(node);
  while (next != nullptr && !xpath_top_level_visible(next)) next = walk_next_sibling(next);
  return next;
}

// A missing parent link alone proves nothing, since detached nodes lack one too, so the node must
// also be found in its document.
QuorvelDocument *xpath_top_level_document(const QuorvelNode *node) {
  if (node == nullptr || !node_can_be_child(node) || walk_parent(node) != nullptr) return nullptr;
  QuorvelDocument *doc = node_public_document(node);
  if (doc == nullptr || doc->rootless) return nullptr;
  QuorvelElement *root = document_root_element(doc);
  // Compared by address before the list is searched, which also covers a document whose list is
  // empty.
  if (root != nullptr && &root->header == node) return doc;
  return doc->first_top != nullptr && document_toplevel_contains(doc, node) ? doc : nullptr;
}

QuorvelNode *xpath_parent_node(const QuorvelNode *node) {
  QuorvelNode *parent = walk_parent(node);
  if (parent != nullptr) return parent;
  QuorvelDocument *doc = xpath_top_level_document(node);
  // With neither a pool nor an existing document node, the top-level node is reported as
  // parentless.
  if (doc == nullptr || (doc->pool == nullptr && doc->document_node == nullptr)) return nullptr;
  return quorvel_document_get_node(doc);
}
