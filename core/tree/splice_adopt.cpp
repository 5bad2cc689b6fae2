// Adoption: whether a node can be linked into a document as it is or must
// be copied into the document's memory first.
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/tree/element_copy.h"
#include "core/tree/element_copy_internal.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "core/tree/splice.h"

namespace {

struct Owner {
  QuorvelDocument *document;
  bool known;   // false: the node's memory cannot be told
};

// Owning document of the topmost node above (or at) `node`.
Owner owner_of(QuorvelNode *node) {
  QuorvelNode *top = node;
  while (QuorvelNode *parent = node_get_parent(top)) top = parent;
  switch (top->kind) {
    case QUORVEL_NODE_ELEMENT:
      // An element of no known document is taken as it is.
      return {quorvel_element_get_document(reinterpret_cast<QuorvelElement *>(top)), true};
    case QUORVEL_NODE_TEXT: {
      auto *text = reinterpret_cast<QuorvelTextRecord *>(top);
      auto *doc = static_cast<QuorvelDocument *>(link_decode(text, &text->document));
      return {doc, doc != nullptr};
    }
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_ENTITY_REF: {
      QuorvelDocument *doc = reinterpret_cast<QuorvelCommentRecord *>(top)->document;
      return {doc, doc != nullptr};
    }
    case QUORVEL_NODE_PI: {
      QuorvelDocument *doc = reinterpret_cast<QuorvelPiRecord *>(top)->document;
      return {doc, doc != nullptr};
    }
    default:
      return {nullptr, true};
  }
}

QuorvelNode *copy_element(QuorvelElement *element, QuorvelDocument *target, const QuorvelElement *destination) {
  QuorvelElement *copy = copy_subtree_detached(element, target, destination);
  if (!copy) return nullptr;
  quorvel_root_doc_register(copy, target);
  return &copy->header;
}

}  // namespace

QuorvelNode *adopt_for_splice(QuorvelNode *node, QuorvelDocument *target, const QuorvelElement *destination) {
  if (!node) return nullptr;
  if (!target) return node;
  Owner owner = owner_of(node);
  if (owner.known) {
    if (!owner.document || owner.document == target || owner.document->owner == target) return node;
  }
  if (!target->pool) return nullptr;
  if (node->kind == QUORVEL_NODE_ELEMENT) return copy_element(reinterpret_cast<QuorvelElement *>(node), target, destination);
  bool skipped = false;
  return copy_leaf(node, CopyTarget{target->pool, target}, &skipped);
}
