// Absorbed documents: one document keeps others alive so that its nodes may
// refer into their memory.
#include "core/records/document.h"

namespace {

void append_to_chain(QuorvelDocument *owner, QuorvelDocument *doc) {
  doc->next_absorbed = nullptr;
  if (owner->last_absorbed)
    owner->last_absorbed->next_absorbed = doc;
  else
    owner->first_absorbed = doc;
  owner->last_absorbed = doc;
}

bool in_chain(const QuorvelDocument *owner, const QuorvelDocument *doc) {
  for (const QuorvelDocument *d = owner->first_absorbed; d; d = d->next_absorbed)
    if (d == doc) return true;
  return false;
}

}  // namespace

extern "C" {

QuorvelStatus quorvel_document_absorb(QuorvelDocument *owner, QuorvelDocument *doc) {
  if (!owner || !doc) return QUORVEL_ERROR_NULL;
  // A document absorbed anywhere, or already on this chain through
  // adopt_child, must not be chained twice: it would be freed twice.
  if (owner == doc || doc->owner || owner->owner || in_chain(owner, doc)) return QUORVEL_ERROR_INVALID;
  append_to_chain(owner, doc);
  doc->owner = owner;
  doc->borrow_count = 1;
  return QUORVEL_OK;
}

void quorvel_document_adopt_child(QuorvelDocument *owner, QuorvelDocument *doc) {
  if (!owner || !doc || owner == doc || doc->owner || in_chain(owner, doc) || in_chain(doc, owner)) return;
  append_to_chain(owner, doc);
}

}  // extern "C"
