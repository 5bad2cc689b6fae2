// Releasing a document and everything attached to it, in a fixed order.
#include "core/memory/alloc.h"
#include "core/attributes/attribute_index.h"
#include "core/records/compact_link.h"
#include "core/documents/diagnostics.h"
#include "core/records/document.h"
#include "core/tree/last_child_table.h"
#include "core/tree/previous_sibling_table.h"
#include "core/tree/element_index.h"
#include "core/memory/element_slabs.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"
#include "core/records/document_dtd.h"
#include "core/documents/xpath_caches.h"

namespace {

// Releases the absorbed chain: documents still borrowed by their own caller
// are only marked; the others are freed with their owner.
void release_absorbed(QuorvelDocument *doc) {
  // The chain is taken off the owner before the walk, and each next link is read before its
  // document is handled, because quorvel_document_free may release the record that holds it.
  QuorvelDocument *d = doc->first_absorbed;
  doc->first_absorbed = doc->last_absorbed = nullptr;
  while (d) {
    QuorvelDocument *next = d->next_absorbed;
    d->next_absorbed = nullptr;
    d->root = d->first_root = nullptr;
    // Clearing the owner of a document that is still borrowed means its caller's next
    // quorvel_document_free no longer stops at the borrowed branch.
    if (d->owner && d->borrow_count > 0) {
      d->owner_released = 1;
      d->owner = nullptr;
    } else {
      // Both fields are reset before the call; otherwise the callee could take its borrowed branch
      // and merely lower the count.
      d->owner = nullptr;
      d->borrow_count = 0;
      quorvel_document_free(d);
    }
    d = next;
  }
}

}  // namespace

extern "C" void quorvel_document_free(QuorvelDocument *doc) {
  if (!doc) return;
  // Done ahead of the early returns, so the memo forgets the document even when this call just
  // gives back one reference.
  root_registry_forget_memo_document(doc);
  // An absorbed document lives until both its owner and its caller let go.
  if (doc->owner && doc->borrow_count > 0) {
    --doc->borrow_count;
    return;
  }
  // Creation sets the count to 1. At 2, the first call lowers it to 1 and returns, and the second
  // goes on to release the document.
  if (doc->use_count > 1) {
    --doc->use_count;
    return;
  }

  quorvel_diag_free_all(&doc->diagnostics, &doc->diag_count, &doc->diag_capacity);
  qv::rt_free(doc->encoding);
  qv::rt_free(doc->version);
  doc->encoding = doc->version = nullptr;

  xpath_document_release_functions(doc);

  for (uint64_t i = 0; i < doc->attached_count; ++i) {
    // Attached documents go through the same function, so one with further references merely loses
    // one. The slot is emptied before the recursive call.
    QuorvelDocument *attached = doc->attached[i];
    doc->attached[i] = nullptr;
    quorvel_document_free(attached);
  }
  qv::rt_free(doc->attached);
  doc->attached = nullptr;
  doc->attached_count = doc->attached_capacity = 0;

  quorvel_element_index_free(doc->element_index);
  doc->element_index = nullptr;
  xpath_document_release_rank_table(doc);
  last_child_table_free(doc);
  previous_table_free(doc);

  dtd_release(doc->dtd);  // its defaulted list; its pool too if it has its own
  doc->dtd = nullptr;

  qv::rt_free(doc->serialization_cache.text);
  doc->serialization_cache.text = nullptr;

  release_absorbed(doc);

  quorvel_compact_cleanup_document(doc);
  // The root has to be found and unregistered while its record still exists; the blocks and the
  // pool are released further down.
  if (QuorvelElement *root = document_root_element(doc)) quorvel_root_doc_unregister(root);
  root_registry_release_document(doc);

  // The size passed on covers text, slack and one more byte: length 100 with slack 64 gives 165.
  // The cast widens the slack before the addition.
  if (doc->source_text && doc->source_owned)
    retain_give(doc->source_text, doc->source_length + static_cast<uint64_t>(doc->scan_slack) + 1,
                doc->source_release);
  // A borrowed scan copy is not handed back here; its pointer is just cleared with the other one.
  if (doc->scan_copy && !doc->scan_borrowed) retain_give(doc->scan_copy, doc->source_length + 65, doc->scan_release);
  doc->source_text = doc->scan_copy = nullptr;

  qv::rt_free(doc->newline_index);
  doc->newline_index = nullptr;
  qv::rt_free(doc->overwritten_newlines);
  doc->overwritten_newlines = nullptr;
  doc->overwritten_newline_count = 0;
  qv::rt_free(doc->binding_slots);
  doc->binding_slots = nullptr;
  doc->binding_count = doc->binding_capacity = 0;

  document_blocks_release(doc);
  attribute_index_free(doc->attribute_index);
  doc->attribute_index = nullptr;
  doc->last_set_element = nullptr;
  doc->last_set_attribute = nullptr;

  // Both fields are read before the pool goes, because a document with in_own_arena set lies
  // inside that pool and must not be touched afterwards. A record outside it is freed separately.
  QuorvelPool *pool = doc->pool;
  bool in_pool = doc->in_own_arena != 0;
  quorvel_pool_destroy(pool);
  if (!in_pool) qv::rt_free(doc);
}
