// Next-sibling and first-child access for every node kind, used by the tree
// walkers that do not know which record they hold.
#include "core/compact_link.h"
#include "core/document.h"

namespace {

// The next-sibling link of the node's kind; NULL for kinds without one.
CompactLink *next_sibling_link(QuorvelNode *node) {
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT:
      return &reinterpret_cast<QuorvelElement *>(node)->next_sibling;
    case QUORVEL_NODE_TEXT:
      return &reinterpret_cast<QuorvelTextRecord *>(node)->next_sibling;
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    // These three kinds share the comment record's layout, so one cast serves them all.
    case QUORVEL_NODE_ENTITY_REF:
      return &reinterpret_cast<QuorvelCommentRecord *>(node)->next_sibling;
    case QUORVEL_NODE_PI:
      return &reinterpret_cast<QuorvelPiRecord *>(node)->next_sibling;
    default:
      return nullptr;
  }
}

}  // namespace

QuorvelNode *quorvel_node_get_next_sibling(const QuorvelNode *node) {
  if (!node) return nullptr;
  CompactLink *link = next_sibling_link(const_cast<QuorvelNode *>(node));
  // The offset counts from the start of the node, not from the link field: a stored 96 in a node
  // at 0x1000 gives 0x1060.
  return link ? static_cast<QuorvelNode *>(link_decode(node, link)) : nullptr;
}

// Changes the forward link alone; the parent link, the parent's first child and the document's
// mutation counter stay as they were. A NULL next ends the chain.
void quorvel_node_set_next_sibling(QuorvelNode *node, QuorvelNode *next) {
  if (!node) return;
  // A target too far for 32 bits gets an overflow entry without an owner document; if that entry
  // cannot be stored, the link becomes 0 and the chain ends here.
  if (CompactLink *link = next_sibling_link(node)) link_store(node, link, next);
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
    // The top-level list comes first, so a walk also meets nodes placed before the root element.
    if (doc->first_top) return doc->first_top;
    QuorvelElement *root = doc->root ? doc->root : doc->first_root;
    return root ? &root->header : nullptr;
  }
  return nullptr;
}
