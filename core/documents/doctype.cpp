// Document type records and the document's document type.
#include <cstring>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/leaf.h"
#include "core/memory/pool.h"

namespace {

// Pool copy of an identifier into *field; NULL clears. False when the copy
// cannot be made (the old value stays).
bool set_identifier(char **field, const char *id, QuorvelPool *pool) {
  if (!id) {
    *field = nullptr;
    return true;
  }
  char *copy = quorvel_pool_strdup(pool, id);
  if (!copy) return false;
  *field = copy;
  return true;
}

// Lets quorvel_document_set_doctype treat an empty identifier as absent. The two identifier
// setters below do not use it, so there an empty string is copied as such.
const char *non_empty(const char *text) { return text && *text ? text : nullptr; }

}  // namespace

// The record's name is the copy handed back through stored, not the caller's text.
QuorvelDoctypeRecord *quorvel_doctype_create(const char *name, size_t length, QuorvelPool *pool) {
  if (!name || !pool) return nullptr;
  char *stored = nullptr;
  auto *record = static_cast<QuorvelDoctypeRecord *>(
      leaf_record_with_copy(pool, sizeof(QuorvelDoctypeRecord), QUORVEL_NODE_DOCTYPE, name, length, &stored));
  if (!record) return nullptr;
  record->name = stored;
  return record;
}

// A NULL pool makes this do nothing, even for a NULL id, which would need no memory to clear the
// field.
void quorvel_doctype_set_public_id(QuorvelDoctypeRecord *record, const char *id, QuorvelPool *pool) {
  if (record && pool) set_identifier(&record->public_id, id, pool);
}

void quorvel_doctype_set_system_id(QuorvelDoctypeRecord *record, const char *id, QuorvelPool *pool) {
  if (record && pool) set_identifier(&record->system_id, id, pool);
}

extern "C" {

// The record is completed before the document points at it, so on failure the previous document
// type stays. Only doc->doctype is set; the top-level list is not touched here.
QUORVEL_API QuorvelDoctypeRecord *quorvel_document_set_doctype(QuorvelDocument *doc, const char *name,
                                                               const char *public_id, const char *system_id) {
  if (!doc || !name || !*name || !doc->pool) return nullptr;
  QuorvelDoctypeRecord *record = quorvel_doctype_create(name, std::strlen(name), doc->pool);
  if (!record) return nullptr;
  if (!set_identifier(&record->public_id, non_empty(public_id), doc->pool) ||
      !set_identifier(&record->system_id, non_empty(system_id), doc->pool)) {
    // The unfinished record needs no release of its own, as its memory belongs to the pool.
    return nullptr;
  }
  doc->doctype = record;
  return record;
}

// Takes the document type out of both places that can hold it, the top-level list and
// doc->doctype. A record that is not in the list, such as one only set through
// quorvel_document_set_doctype, lets the loop run out and change nothing.
QUORVEL_API QuorvelStatus quorvel_document_remove_doctype(QuorvelDocument *doc) {
  if (!doc) return QUORVEL_ERROR_NULL;
  QuorvelDoctypeRecord *doctype = doc->doctype;
  if (!doctype) return QUORVEL_ERROR_NOT_FOUND;
  // A document type node has no next-sibling link of its own, so in the
  // top-level list it can only be the last node.
  QuorvelNode *previous = nullptr;
  // The links lead forward only, so the walk remembers the node before. With a comment followed by
  // the document type, the comment's link is cleared and it becomes last_top; with the document
  // type alone, both ends become NULL.
  for (QuorvelNode *node = doc->first_top; node; node = quorvel_node_get_next_sibling(node)) {
    if (node == &doctype->header) {
      if (previous) {
        quorvel_node_set_next_sibling(previous, nullptr);
      } else {
        doc->first_top = nullptr;
      }
      if (doc->last_top == node) doc->last_top = previous;
      break;
    }
    previous = node;
  }
  // Only the reference goes; the record itself is not released here.
  doc->doctype = nullptr;
  return QUORVEL_OK;
}

// Gives the whole document type record; the subset text is read from it with
// quorvel_doctype_get_internal_subset.
QUORVEL_API QuorvelDoctypeRecord *quorvel_document_internal_subset(QuorvelDocument *doc) {
  return doc ? doc->doctype : nullptr;
}

QUORVEL_API const char *quorvel_doctype_get_name(QuorvelDoctypeRecord *doctype) {
  return doctype ? doctype->name : nullptr;
}

QUORVEL_API const char *quorvel_doctype_get_root_name(QuorvelDoctypeRecord *doctype) {
  return quorvel_doctype_get_name(doctype);
}

// Hands out the record's own pointer, not a copy. Setting the identifier again points the field at
// a new string, so a pointer fetched earlier does not follow the change.
QUORVEL_API const char *quorvel_doctype_get_public_id(QuorvelDoctypeRecord *doctype) {
  return doctype ? doctype->public_id : nullptr;
}

QUORVEL_API const char *quorvel_doctype_get_system_id(QuorvelDoctypeRecord *doctype) {
  return doctype ? doctype->system_id : nullptr;
}

QUORVEL_API const char *quorvel_doctype_get_internal_subset(QuorvelDoctypeRecord *doctype) {
  return doctype ? doctype->internal_subset : nullptr;
}

}  // extern "C"
