// Exported leaf-node constructors and content setters bound to a document.
#include <cstring>

#include "core/document.h"
#include "core/leaf.h"
#include "core/node.h"
#include "core/pool.h"

namespace {

// Null counts as length 0, so optional text needs no check before its length is taken.
size_t length_of(const char *text) { return text ? std::strlen(text) : 0; }

// Sets the owner that the comment, CDATA and entity reference constructors are not given; the
// content setters later find their pool through the node's document. A null record from a failed
// creation passes through as null.
QuorvelNode *with_owner(QuorvelCommentRecord *record, QuorvelDocument *doc) {
  if (!record) return nullptr;
  record->document = doc;
  return &record->header;
}

// The pool a node's new content goes into: its owning document's.
QuorvelPool *owner_pool(QuorvelNode *node, QuorvelDocument **doc_out) {
  // A null result covers both a node without a document and a document without a pool; callers
  // report either as invalid.
  QuorvelDocument *doc = node_public_document(node);
  if (doc_out) *doc_out = doc;
  return doc ? doc->pool : nullptr;
}

// Shared by comments and CDATA sections, whose content is reached through the same record type.
// The kind test must come before the cast, as another kind of node may have a different layout.
QuorvelStatus set_record_content(QuorvelNode *node, uint32_t kind, const char *text) {
  if (!node) return QUORVEL_ERROR_NULL;
  if (node->kind != kind) return QUORVEL_ERROR_INVALID;
  QuorvelPool *pool = owner_pool(node, nullptr);
  if (!pool) return QUORVEL_ERROR_INVALID;
  char *copy = quorvel_pool_strdup(pool, text ? text : "");
  if (!copy) return QUORVEL_ERROR_MEMORY;
  // The content is switched only once the copy exists, so running out of memory leaves the old
  // text in place. The old string is not freed here.
  reinterpret_cast<QuorvelCommentRecord *>(node)->content = copy;
  return QUORVEL_OK;
}

// Checks a processing instruction and the pool its strings go into.
QuorvelStatus pi_and_pool(QuorvelNode *node, QuorvelPool **pool) {
  // Reads the node without a null test, so both callers check it first.
  if (node->kind != QUORVEL_NODE_PI) return QUORVEL_ERROR_INVALID;
  *pool = owner_pool(node, nullptr);
  return *pool ? QUORVEL_OK : QUORVEL_ERROR_INVALID;
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelNode *quorvel_text_node_create(QuorvelDocument *doc, const char *text) {
  if (!doc || !doc->pool) return nullptr;
  // Null text is passed on as null with length 0, whereas comments and CDATA sections get an empty
  // string instead.
  QuorvelTextRecord *record = quorvel_text_create(text, length_of(text), doc->pool, doc);
  return record ? &record->header : nullptr;
}

QUORVEL_API QuorvelNode *quorvel_comment_node_create(QuorvelDocument *doc, const char *text) {
  if (!doc || !doc->pool) return nullptr;
  return with_owner(quorvel_comment_create(text ? text : "", length_of(text), doc->pool), doc);
}

QUORVEL_API QuorvelNode *quorvel_cdata_node_create(QuorvelDocument *doc, const char *text) {
  if (!doc || !doc->pool) return nullptr;
  return with_owner(quorvel_cdata_create(text ? text : "", length_of(text), doc->pool), doc);
}

QUORVEL_API QuorvelNode *quorvel_entity_ref_node_create(QuorvelDocument *doc, const char *name) {
  // A reference needs a name, so null and "" both give null, the same result as a failed
  // allocation.
  if (!doc || !doc->pool || !name || !*name) return nullptr;
  return with_owner(quorvel_entity_ref_create(name, std::strlen(name), doc->pool), doc);
}

QUORVEL_API QuorvelNode *quorvel_pi_node_create(QuorvelDocument *doc, const char *target, const char *data) {
  if (!doc || !doc->pool || !target || !*target) return nullptr;
  // The target is required, but the data may be null and then goes on with length 0.
  QuorvelPiRecord *pi = quorvel_pi_create(target, std::strlen(target), data, length_of(data), doc->pool);
  if (!pi) return nullptr;
  pi->document = doc;
  return &pi->header;
}

QUORVEL_API const char *quorvel_entity_ref_node_name(QuorvelNode *node) {
  if (!node || node->kind != QUORVEL_NODE_ENTITY_REF) return nullptr;
  // Returns the record's own string, not a copy, so the caller must not free it.
  return reinterpret_cast<QuorvelEntityRefRecord *>(node)->content;
}

QUORVEL_API QuorvelStatus quorvel_text_node_set_content(QuorvelNode *node, const char *text) {
  if (!node) return QUORVEL_ERROR_NULL;
  if (node->kind != QUORVEL_NODE_TEXT) return QUORVEL_ERROR_INVALID;
  QuorvelDocument *doc = nullptr;
  QuorvelPool *pool = owner_pool(node, &doc);
  if (!pool) return QUORVEL_ERROR_INVALID;
  // Text does not go through set_record_content: its own setter takes the length and the document
  // as well as the pool.
  return text_record_set_content(reinterpret_cast<QuorvelTextRecord *>(node), text, length_of(text), pool, doc);
}

QUORVEL_API QuorvelStatus quorvel_cdata_node_set_content(QuorvelNode *node, const char *text) {
  return set_record_content(node, QUORVEL_NODE_CDATA, text);
}

QUORVEL_API QuorvelStatus quorvel_comment_node_set_content(QuorvelNode *node, const char *text) {
  return set_record_content(node, QUORVEL_NODE_COMMENT, text);
}

QUORVEL_API QuorvelStatus quorvel_pi_node_set_target(QuorvelNode *node, const char *target) {
  // A null target is reported before the node's kind is looked at, so it gives the null error even
  // on a node that is no instruction.
  if (!node || !target) return QUORVEL_ERROR_NULL;
  QuorvelPool *pool = nullptr;
  if (QuorvelStatus status = pi_and_pool(node, &pool); status != QUORVEL_OK) return status;
  // An instruction always has a target: an empty one is refused.
  if (!*target) return QUORVEL_ERROR_INVALID;
  char *copy = quorvel_pool_strdup(pool, target);
  if (!copy) return QUORVEL_ERROR_MEMORY;
  // Reached only with a finished copy: after any error above, the instruction still has its former
  // target.
  reinterpret_cast<QuorvelPiRecord *>(node)->target = copy;
  return QUORVEL_OK;
}

QUORVEL_API QuorvelStatus quorvel_pi_node_set_data(QuorvelNode *node, const char *data) {
  if (!node) return QUORVEL_ERROR_NULL;
  QuorvelPool *pool = nullptr;
  if (QuorvelStatus status = pi_and_pool(node, &pool); status != QUORVEL_OK) return status;
  // Unlike the target, data may be absent: null is stored as "", so passing null clears it.
  char *copy = quorvel_pool_strdup(pool, data ? data : "");
  if (!copy) return QUORVEL_ERROR_MEMORY;
  reinterpret_cast<QuorvelPiRecord *>(node)->data = copy;
  return QUORVEL_OK;
}

}  // extern "C"
