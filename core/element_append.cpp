// Appending a node to an element through the editing interface: argument
// and cycle checks, adoption of nodes of other documents, and recording the
// change.
#include "core/element_append.h"

#include <cstring>

#include "core/document.h"
#include "core/element.h"
#include "core/element_copy.h"
#include "core/element_slabs.h"
#include "core/leaf.h"
#include "core/node.h"
#include "core/root_registry.h"

namespace {

// Kinds that can be children are exactly those with a parent link.
bool can_be_child(QuorvelNode *node) { return node_parent_field(node) != nullptr; }

// Whether `node` is `element` or one of its ancestors. The whole chain is
// followed, however deep: an ancestor left untested would close a cycle
// that every later walk of the tree runs around for ever.
bool is_self_or_ancestor(const QuorvelNode *node, const QuorvelElement *element) {
  if (node->kind != QUORVEL_NODE_ELEMENT) return false;
  for (const QuorvelElement *e = element; e; e = element_parent(e)) {
    if (&e->header == node) return true;
  }
  return false;
}

QuorvelNode *with_document(QuorvelCommentRecord *record, QuorvelDocument *doc) {
  if (!record) return nullptr;
  record->document = doc;
  return &record->header;
}

// A copy of the node (an element with its subtree) in the target document.
QuorvelNode *copy_into(QuorvelNode *node, QuorvelDocument *target) {
  QuorvelPool *pool = target->pool;
  if (!pool) return nullptr;
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT: {
      QuorvelElement *copy = copy_subtree_detached(reinterpret_cast<QuorvelElement *>(node), target);
      if (!copy) return nullptr;
      quorvel_root_doc_register(copy, target);
      return &copy->header;
    }
    case QUORVEL_NODE_TEXT: {
      auto *text = reinterpret_cast<QuorvelTextRecord *>(node);
      const char *content = quorvel_text_get_content(text);
      size_t length = (text->header.flags & kTextFlagLengthValid) ? text->length : std::strlen(content);
      QuorvelTextRecord *copy = quorvel_text_create(content, length, pool, target);
      return copy ? &copy->header : nullptr;
    }
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_ENTITY_REF: {
      const char *content = reinterpret_cast<QuorvelCommentRecord *>(node)->content;
      if (!content) content = "";
      size_t length = std::strlen(content);
      if (node->kind == QUORVEL_NODE_COMMENT) return with_document(quorvel_comment_create(content, length, pool), target);
      if (node->kind == QUORVEL_NODE_CDATA) return with_document(quorvel_cdata_create(content, length, pool), target);
      return with_document(quorvel_entity_ref_create(content, length, pool), target);
    }
    case QUORVEL_NODE_PI: {
      auto *pi = reinterpret_cast<QuorvelPiRecord *>(node);
      const char *data = pi->data;
      QuorvelPiRecord *copy = quorvel_pi_create(pi->target, pi->target ? std::strlen(pi->target) : 0, data,
                                                data ? std::strlen(data) : 0, pool);
      if (!copy) return nullptr;
      copy->document = target;
      return &copy->header;
    }
    default:
      return nullptr;
  }
}

// The node itself when it may be linked into the target document (it has
// no document, is the target's, or belongs to a document the target
// absorbed), else its copy in the target; NULL when the copy fails.
QuorvelNode *adopt_into(QuorvelNode *node, QuorvelDocument *target) {
  if (!target) return node;
  QuorvelDocument *owner = node_public_document(node);
  if (!owner || owner == target || owner->owner == target) return node;
  return copy_into(node, target);
}

// -5 for a parent that is not an element, a node that cannot be a child,
// and a node that is the parent or one of its ancestors; else 0.
QuorvelStatus check_append(const QuorvelElement *parent, QuorvelNode *node) {
  if (parent->header.kind != QUORVEL_NODE_ELEMENT || !can_be_child(node) || is_self_or_ancestor(node, parent))
    return QUORVEL_ERROR_INVALID;
  return QUORVEL_OK;
}

}  // namespace

void element_record_child_change(QuorvelElement *parent, QuorvelDocument *doc) {
  if (ElementExtension *extension = element_extension_link(parent)) {
    ++extension->child_stamp;
    extension->cursor_child = nullptr;
  }
  document_record_child_change(doc);
}

extern "C" {

QUORVEL_API QuorvelStatus quorvel_element_append_child(QuorvelElement *parent, QuorvelNode *node) {
  if (!parent || !node) return QUORVEL_ERROR_NULL;
  if (QuorvelStatus status = check_append(parent, node); status != QUORVEL_OK) return status;
  QuorvelDocument *doc = quorvel_element_get_document(parent);
  // Elements just made in this document skip the document lookup.
  if (!doc || !element_in_current_slab(doc, node)) {
    node = adopt_into(node, doc);
    if (!node) return QUORVEL_ERROR_MEMORY;
  }
  quorvel_element_append_child_hint_doc(parent, node, doc, nullptr);
  if (node_get_parent(node) != &parent->header) return QUORVEL_ERROR_MEMORY;
  element_record_child_change(parent, doc);
  return QUORVEL_OK;
}

QUORVEL_API QuorvelStatus quorvel_element_add_child_addr(QuorvelElement *parent, QuorvelNode *node) {
  return quorvel_element_append_child(parent, node);
}

QUORVEL_API QuorvelStatus quorvel_element_add_child_addr_installed(QuorvelElement *parent, QuorvelNode *node,
                                                                   QuorvelNode **out) {
  if (!parent || !node) return QUORVEL_ERROR_NULL;
  if (out) *out = node;
  if (QuorvelStatus status = check_append(parent, node); status != QUORVEL_OK) return status;
  QuorvelDocument *doc = quorvel_element_get_document(parent);
  if (node_public_document(node) != doc) {
    node = adopt_into(node, doc);
    if (!node) return QUORVEL_ERROR_MEMORY;
  }
  QuorvelStatus status = quorvel_element_append_child(parent, node);
  if (status == QUORVEL_OK && out) *out = node;
  return status;
}

}  // extern "C"
