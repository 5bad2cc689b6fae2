// Exported leaf-node constructors and content setters bound to a document.
#include <cstring>

#include "core/records/document.h"
#include "core/tree/edit_checks.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/memory/pool.h"
#include "core/text/xml_chars.h"

namespace {

// A NULL string counts as empty, which lets the constructors below accept NULL text.
size_t length_of(const char *text) { return text ? std::strlen(text) : 0; }

// Passes a failed creation through as NULL, so the constructors can wrap the create call directly.
// The record creators for this layout take no document, so the link is set here.
QuorvelNode *with_owner(QuorvelCommentRecord *record, QuorvelDocument *doc) {
  if (!record) return nullptr;
  record->document = doc;
  return &record->header;
}

// The pool a node's new content goes into: its owning document's.
QuorvelPool *owner_pool(QuorvelNode *node, QuorvelDocument **doc_out) {
  QuorvelDocument *doc = node_public_document(node);
  if (doc_out) *doc_out = doc;
  return doc ? doc->pool : nullptr;
}

// Shared by comments and CDATA sections, which use the same record layout. The caller passes the
// kind it expects, so a node of the other kind is refused before anything is read as content.
QuorvelStatus set_record_content(QuorvelNode *node, uint32_t kind, const char *text) {
  if (!node) return QUORVEL_ERROR_NULL;
  if (node->kind != kind) return QUORVEL_ERROR_INVALID;
  QuorvelDocument *doc = nullptr;
  QuorvelPool *pool = owner_pool(node, &doc);
  bool fits = kind == QUORVEL_NODE_CDATA ? qv::check_edit_cdata(doc, "quorvel_cdata_node_set_content", text)
                                         : qv::check_edit_comment(doc, "quorvel_comment_node_set_content", text);
  // The content check runs before the pool check, and both come before any allocation, so a
  // refused call leaves the node as it was.
  if (!fits) return QUORVEL_ERROR_INVALID;
  if (!pool) return QUORVEL_ERROR_INVALID;
  // The new string is complete before the link changes. When memory runs out the node keeps its
  // old content, and `text` may even be the node's current content. NULL is stored as an empty
  // string.
  char *copy = quorvel_pool_strdup(pool, text ? text : "");
  if (!copy) return QUORVEL_ERROR_MEMORY;
  reinterpret_cast<QuorvelCommentRecord *>(node)->content = copy;
  return QUORVEL_OK;
}

// Checks a processing instruction and the pool its strings go into.
QuorvelStatus pi_and_pool(QuorvelNode *node, QuorvelPool **pool, const char *call, const char *target,
                          const char *data) {
  // Callers must have ruled out a NULL node, because the kind is read at once.
  if (node->kind != QUORVEL_NODE_PI) return QUORVEL_ERROR_INVALID;
  QuorvelDocument *doc = nullptr;
  *pool = owner_pool(node, &doc);
  // Each setter passes NULL for the part it does not change, so the check sees just the new target
  // or the new data.
  if (!qv::check_edit_pi(doc, call, target, data)) return QUORVEL_ERROR_INVALID;
  return *pool ? QUORVEL_OK : QUORVEL_ERROR_INVALID;
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelNode *quorvel_text_node_create(QuorvelDocument *doc, const char *text) {
  if (!doc || !doc->pool || !qv::check_edit_chars(doc, "quorvel_text_node_create", "text", text)) return nullptr;
  // The document goes into the create call, which stores the owner through a checked link;
  // with_owner is therefore not needed here. NULL text gives a node with the empty marker.
  QuorvelTextRecord *record = quorvel_text_create(text, length_of(text), doc->pool, doc);
  return record ? &record->header : nullptr;
}

QUORVEL_API QuorvelNode *quorvel_comment_node_create(QuorvelDocument *doc, const char *text) {
  if (!doc || !doc->pool || !qv::check_edit_comment(doc, "quorvel_comment_node_create", text)) return nullptr;
  return with_owner(quorvel_comment_create(text ? text : "", length_of(text), doc->pool), doc);
}

QUORVEL_API QuorvelNode *quorvel_cdata_node_create(QuorvelDocument *doc, const char *text) {
  if (!doc || !doc->pool || !qv::check_edit_cdata(doc, "quorvel_cdata_node_create", text)) return nullptr;
  return with_owner(quorvel_cdata_create(text ? text : "", length_of(text), doc->pool), doc);
}

QUORVEL_API QuorvelNode *quorvel_entity_ref_node_create(QuorvelDocument *doc, const char *name) {
  if (!doc || !doc->pool || !name) return nullptr;
  // The name is checked before a record is made, and a refusal is recorded on the document with at
  // most 64 bytes of the name quoted.
  if (!qv::is_ncname(name)) {
    qv::record_edit_refusal(doc, "quorvel_entity_ref_node_create: '%.64s' is not a valid entity name", name);
    return nullptr;
  }
  return with_owner(quorvel_entity_ref_create(name, std::strlen(name), doc->pool), doc);
}

QUORVEL_API QuorvelNode *quorvel_pi_node_create(QuorvelDocument *doc, const char *target, const char *data) {
  if (!doc || !doc->pool || !target || !qv::check_edit_pi(doc, "quorvel_pi_node_create", target, data))
    return nullptr;
  // NULL or empty data leaves the new record's data NULL, while quorvel_pi_node_set_data stores an
  // empty string for NULL. Code reading the field has to cope with both.
  QuorvelPiRecord *pi = quorvel_pi_create(target, std::strlen(target), data, length_of(data), doc->pool);
  if (!pi) return nullptr;
  pi->document = doc;
  return &pi->header;
}

// Hands out the record's own string, not a copy, so the caller must not free it.
QUORVEL_API const char *quorvel_entity_ref_node_name(QuorvelNode *node) {
  if (!node || node->kind != QUORVEL_NODE_ENTITY_REF) return nullptr;
  return reinterpret_cast<QuorvelEntityRefRecord *>(node)->content;
}

// Text nodes do not go through set_record_content, because their content is an encoded link with a
// length and flags beside it, which text_record_set_content keeps in step.
QUORVEL_API QuorvelStatus quorvel_text_node_set_content(QuorvelNode *node, const char *text) {
  if (!node) return QUORVEL_ERROR_NULL;
  if (node->kind != QUORVEL_NODE_TEXT) return QUORVEL_ERROR_INVALID;
  QuorvelDocument *doc = nullptr;
  QuorvelPool *pool = owner_pool(node, &doc);
  if (!qv::check_edit_chars(doc, "quorvel_text_node_set_content", "text", text)) return QUORVEL_ERROR_INVALID;
  if (!pool) return QUORVEL_ERROR_INVALID;
  // NULL text has length 0 here and empties the node instead of failing.
  return text_record_set_content(reinterpret_cast<QuorvelTextRecord *>(node), text, length_of(text), pool, doc);
}

QUORVEL_API QuorvelStatus quorvel_cdata_node_set_content(QuorvelNode *node, const char *text) {
  return set_record_content(node, QUORVEL_NODE_CDATA, text);
}

QUORVEL_API QuorvelStatus quorvel_comment_node_set_content(QuorvelNode *node, const char *text) {
  return set_record_content(node, QUORVEL_NODE_COMMENT, text);
}

QUORVEL_API QuorvelStatus quorvel_pi_node_set_target(QuorvelNode *node, const char *target) {
  if (!node || !target) return QUORVEL_ERROR_NULL;
  QuorvelPool *pool = nullptr;
  // The kind, the new target and the pool are all settled before the copy is made, so each early
  // return leaves the old target in place.
  if (QuorvelStatus status = pi_and_pool(node, &pool, "quorvel_pi_node_set_target", target, nullptr);
      status != QUORVEL_OK)
    return status;
  char *copy = quorvel_pool_strdup(pool, target);
  if (!copy) return QUORVEL_ERROR_MEMORY;
  reinterpret_cast<QuorvelPiRecord *>(node)->target = copy;
  return QUORVEL_OK;
}

QUORVEL_API QuorvelStatus quorvel_pi_node_set_data(QuorvelNode *node, const char *data) {
  if (!node) return QUORVEL_ERROR_NULL;
  QuorvelPool *pool = nullptr;
  if (QuorvelStatus status = pi_and_pool(node, &pool, "quorvel_pi_node_set_data", nullptr, data);
      status != QUORVEL_OK)
    return status;
  // NULL clears the data to an empty string. Unlike a NULL target, it is not an error.
  char *copy = quorvel_pool_strdup(pool, data ? data : "");
  if (!copy) return QUORVEL_ERROR_MEMORY;
  reinterpret_cast<QuorvelPiRecord *>(node)->data = copy;
  return QUORVEL_OK;
}

}  // extern "C"
