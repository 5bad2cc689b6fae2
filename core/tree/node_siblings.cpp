// Next-sibling and first-child access for every node kind, used by the tree
// walkers that do not know which record they hold.
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/node.h"

QuorvelNode *quorvel_node_get_next_sibling(const QuorvelNode *node) {
  return node ? node_next_sibling_inline(node) : nullptr;
}

void quorvel_node_set_next_sibling(QuorvelNode *node, QuorvelNode *next) {
  if (!node) return;
  if (CompactLink *link = node_next_field(node)) link_store(node, link, next);
}

QuorvelNode *quorvel_node_first_child_internal(const QuorvelNode *node) {
  if (!node) return nullptr;
  if (node->kind == QUORVEL_NODE_ELEMENT) {
    auto *element = reinterpret_cast<const QuorvelElement *>(node);
    return static_cast<QuorvelNode *>(link_decode(element, &element->first_child));
  }
  if (node->kind == QUORVEL_NODE_DOCUMENT) {
    const QuorvelDocument *doc = reinterpret_cast<const QuorvelDocumentNodeRecord *>(node)->document;
    if (!doc) return nullptr;
    if (doc->first_top) return doc->first_top;
    QuorvelElement *root = document_root_element(doc);
    return root ? &root->header : nullptr;
  }
  return nullptr;
}
