// Adoption for appending: a node of another document is replaced by its
// copy in the target document, so that no tree links into memory it does
// not own.
#include <cstring>

#include "core/document.h"
#include "core/element_append.h"
#include "core/element_copy.h"
#include "core/leaf.h"
#include "core/node.h"
#include "core/root_registry.h"

namespace {

// Comment, CDATA and entity reference nodes are created without being given a document, so it is
// filled in here. A null record passes through as a failed copy.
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
      // The stored length counts only while its flag is set; otherwise the text is measured up to
      // its terminator.
      size_t length = (text->header.flags & kTextFlagLengthValid) ? text->length : std::strlen(content);
      QuorvelTextRecord *copy = quorvel_text_create(content, length, pool, target);
      return copy ? &copy->header : nullptr;
    }
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_ENTITY_REF: {
      const char *content = reinterpret_cast<QuorvelCommentRecord *>(node)->content;
      // Missing content is copied as an empty string, so strlen has something to read and the node
      // still gets a copy.
      if (!content) content = "";
      size_t length = std::strlen(content);
      if (node->kind == QUORVEL_NODE_COMMENT) return with_document(quorvel_comment_create(content, length, pool), target);
      if (node->kind == QUORVEL_NODE_CDATA) return with_document(quorvel_cdata_create(content, length, pool), target);
      return with_document(quorvel_entity_ref_create(content, length, pool), target);
    }
    case QUORVEL_NODE_PI: {
      auto *pi = reinterpret_cast<QuorvelPiRecord *>(node);
      const char *data = pi->data;
      // A null target or data is passed on as null with length 0, without calling strlen on it.
      QuorvelPiRecord *copy = quorvel_pi_create(pi->target, pi->target ? std::strlen(pi->target) : 0, data,
                                                data ? std::strlen(data) : 0, pool);
      if (!copy) return nullptr;
      copy->document = target;
      return &copy->header;
    }
    // Other kinds have no copy, and adopt_for_append then returns null just as it does when memory
    // runs out.
    default:
      return nullptr;
  }
}

}  // namespace

QuorvelNode *adopt_for_append(QuorvelNode *node, QuorvelDocument *target) {
  if (!target) return node;
  QuorvelDocument *owner = node_public_document(node);
  // Nodes of a document that the target absorbed stay where they are. One level of ownership is
  // tested: if A owns B and B owns C, a node of C appended into A is copied, since C's owner is B.
  if (!owner || owner == target || owner->owner == target) return node;
  return copy_into(node, target);
}

