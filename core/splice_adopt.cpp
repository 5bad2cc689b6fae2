// Adoption: whether a node can be linked into a document as it is or must
// be copied into the document's memory first.
#include <cstring>

#include "core/compact_link.h"
#include "core/document.h"
#include "core/element_copy.h"
#include "core/leaf.h"
#include "core/node.h"
#include "core/root_registry.h"
#include "core/splice.h"

namespace {

// Finds the document that owns a node through its topmost ancestor, then either hands the node
// back unchanged or builds a copy in the target document's pool. Elements are copied as whole
// subtrees and entered in the root registry, while leaves are rebuilt by kind with the target
// written into the record. A null result for a non-null node means that no copy could be made.
struct Owner {
  QuorvelDocument *document;
  bool known;   // false: the node's memory cannot be told
};

// Owning document of the topmost node above (or at) `node`.
Owner owner_of(QuorvelNode *node) {
  // Only the topmost record is consulted: a text inside an element is judged by that element's
  // document, not by its own document link.
  QuorvelNode *top = node;
  while (QuorvelNode *parent = node_get_parent(top)) top = parent;
  switch (top->kind) {
    case QUORVEL_NODE_ELEMENT:
      // An element of no known document is taken as it is.
      return {quorvel_element_get_document(reinterpret_cast<QuorvelElement *>(top)), true};
    case QUORVEL_NODE_TEXT: {
      auto *text = reinterpret_cast<QuorvelTextRecord *>(top);
      auto *doc = static_cast<QuorvelDocument *>(link_decode(text, &text->document));
      // Unlike an element, a leaf without a document counts as unknown, which makes
      // adopt_for_splice copy it rather than link it.
      return {doc, doc != nullptr};
    }
    // These three kinds are read through one record type, so they must keep the same layout for
    // `document` and `content`.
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

size_t text_length(const QuorvelTextRecord *text, const char *content) {
  // The empty-text marker is tested on the stored link, before the flag or the bytes are looked
  // at.
  if (!content || text->content == kLinkEmptyText) return 0;
  return (text->header.flags & kTextFlagLengthValid) ? text->length : std::strlen(content);
}

// The create calls for these kinds take no document, so the owner is set here; a failed creation
// passes through as null.
QuorvelNode *with_owner(QuorvelCommentRecord *record, QuorvelDocument *doc) {
  if (!record) return nullptr;
  record->document = doc;
  return &record->header;
}

// A detached copy of a leaf in the target's pool, owned by the target.
QuorvelNode *copy_leaf(QuorvelNode *node, QuorvelDocument *target) {
  QuorvelPool *pool = target->pool;
  switch (node->kind) {
    case QUORVEL_NODE_TEXT: {
      auto *text = reinterpret_cast<QuorvelTextRecord *>(node);
      const char *content = text_content_decode(text);
      QuorvelTextRecord *copy = quorvel_text_create(content, text_length(text, content), pool, target);
      if (!copy) return nullptr;
      // Only the verbatim flag is carried over; the OR keeps whatever flags creation set on the
      // copy.
      copy->header.flags |= node->flags & kTextFlagVerbatim;
      return &copy->header;
    }
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_ENTITY_REF: {
      const char *content = reinterpret_cast<QuorvelCommentRecord *>(node)->content;
      size_t length = content ? std::strlen(content) : 0;
      if (node->kind == QUORVEL_NODE_COMMENT) return with_owner(quorvel_comment_create(content, length, pool), target);
      if (node->kind == QUORVEL_NODE_CDATA) return with_owner(quorvel_cdata_create(content, length, pool), target);
      return with_owner(quorvel_entity_ref_create(content, length, pool), target);
    }
    case QUORVEL_NODE_PI: {
      auto *pi = reinterpret_cast<QuorvelPiRecord *>(node);
      const char *data = pi->data;
      // The target name must not be null, since its length is measured; the data may be, and then
      // counts as length 0.
      QuorvelPiRecord *copy = quorvel_pi_create(pi->target, std::strlen(pi->target), data, data ? std::strlen(data) : 0,
                                                pool);
      if (!copy) return nullptr;
      copy->document = target;
      return &copy->header;
    }
    default:
      return nullptr;
  }
}

QuorvelNode *copy_element(QuorvelElement *element, QuorvelDocument *target) {
  QuorvelElement *copy = copy_subtree_detached(element, target);
  if (!copy) return nullptr;
  // A detached copy is its own topmost element, and the registry is what ties such an element to
  // its document.
  quorvel_root_doc_register(copy, target);
  return &copy->header;
}

}  // namespace

QuorvelNode *adopt_for_splice(QuorvelNode *node, QuorvelDocument *target) {
  if (!node) return nullptr;
  if (!target) return node;
  Owner owner = owner_of(node);
  if (owner.known) {
    // A document whose `owner` is the target counts as the target itself, but only one level up. A
    // text under an element of another, unrelated document fails all three tests and is copied.
    if (!owner.document || owner.document == target || owner.document->owner == target) return node;
  }
  if (!target->pool) return nullptr;
  // The kind tested is that of the node itself, not of its topmost ancestor, so just the node and
  // what lies below it are copied.
  if (node->kind == QUORVEL_NODE_ELEMENT) return copy_element(reinterpret_cast<QuorvelElement *>(node), target);
  return copy_leaf(node, target);
}
