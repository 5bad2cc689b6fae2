// The XML declaration fields of a document and its recorded settings.
#include "core/memory/alloc.h"
#include "core/records/document.h"

namespace {

// Replaces a heap string field with a copy of value; the old value stays on
// failure or for an empty value.
QuorvelStatus replace_declaration_string(QuorvelDocument *doc, char **field, const char *value) {
  // This test must come first: the setters pass a null field exactly when the document is null,
  // and the field is dereferenced further down.
  if (!doc) return QUORVEL_ERROR_NULL;
  if (!value || !value[0]) return QUORVEL_ERROR_INVALID;
  // The copy is made before the old string is freed. A failed allocation thus leaves the field
  // intact, and value may even point into the string being replaced.
  char *copy = qv::rt_strdup(value);
  if (!copy) return QUORVEL_ERROR_MEMORY;
  qv::rt_free(*field);
  *field = copy;
  doc->declaration_present = 1;
  return QUORVEL_OK;
}

}  // namespace

extern "C" {

const char *quorvel_document_encoding(QuorvelDocument *doc) { return doc ? doc->encoding : nullptr; }

const char *quorvel_document_version(QuorvelDocument *doc) { return doc ? doc->version : nullptr; }

// A null document gives the same -1 as a document whose declaration leaves standalone out.
int quorvel_document_standalone(QuorvelDocument *doc) { return doc ? doc->standalone : -1; }

QuorvelStatus quorvel_document_set_version(QuorvelDocument *doc, const char *version) {
  return replace_declaration_string(doc, doc ? &doc->version : nullptr, version);
}

QuorvelStatus quorvel_document_set_encoding(QuorvelDocument *doc, const char *encoding) {
  QuorvelStatus status = replace_declaration_string(doc, doc ? &doc->encoding : nullptr, encoding);
  // Raised only after a successful replacement, so a rejected empty value or a failed copy leaves
  // the flag as it was.
  if (status == QUORVEL_OK) doc->encoding_set = 1;
  return status;
}

QuorvelStatus quorvel_document_set_standalone(QuorvelDocument *doc, int standalone) {
  if (!doc) return QUORVEL_ERROR_NULL;
  // Any nonzero value becomes 1, so passing -1 declares standalone rather than undoing it. Going
  // back to -1 takes quorvel_document_clear_declaration.
  doc->standalone = standalone != 0 ? 1 : 0;
  doc->declaration_present = 1;
  return QUORVEL_OK;
}

QuorvelStatus quorvel_document_clear_declaration(QuorvelDocument *doc) {
  if (!doc) return QUORVEL_ERROR_NULL;
  qv::rt_free(doc->version);
  qv::rt_free(doc->encoding);
  doc->version = nullptr;
  doc->encoding = nullptr;
  doc->standalone = -1;
  doc->encoding_set = 0;
  doc->declaration_present = 0;
  return QUORVEL_OK;
}

QuorvelStatus quorvel_document_set_strict(QuorvelDocument *doc, int strict) {
  if (!doc) return QUORVEL_ERROR_NULL;
  doc->strict = strict != 0 ? 1 : 0;
  return QUORVEL_OK;
}

// A new document copies the current mode in document_in_pool, so its own value answers from then
// on; the current mode is consulted here just for a null document.
int quorvel_document_get_strict(QuorvelDocument *doc) { return doc ? doc->strict : quorvel_get_strict_mode(); }

QuorvelStatus quorvel_document_set_allocators(QuorvelDocument *doc, QuorvelAllocFunction alloc_fn,
                                              QuorvelDeallocFunction dealloc_fn) {
  if (!doc) return QUORVEL_ERROR_NULL;
  doc->alloc_hook = alloc_fn;
  doc->dealloc_hook = dealloc_fn;
  return QUORVEL_OK;
}

}  // extern "C"
