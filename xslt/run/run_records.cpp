// Release of the records that the XSLT functions and xsl:message keep in a
// transform state for the length of a run.
#include <cstdio>

#include "core/memory/alloc.h"
#include "xslt/model/engine.h"
#include "xslt/model/xslt_functions.h"

// Prints what messages are still pending, then frees the run's records and clears their pointers
// and lengths in the state, so a second call finds nothing left to print or free.
void xslt_release_run_records(XsltTransformState *state) {
  if (state == nullptr) return;
  // With direct_fallback set, the pending text is dropped unprinted.
  if (state->pending_messages != nullptr && !state->direct_fallback)
    std::fwrite(state->pending_messages, 1, state->pending_message_length, stderr);
  qv::rt_free(state->pending_messages);
  state->pending_messages = nullptr;
  state->pending_message_length = 0;
  qv::rt_free(state->written_hrefs);
  state->written_hrefs = nullptr;
  state->written_hrefs_length = 0;
  while (XsltLoadedDocument *loaded = state->loaded_documents) {
    // The list head moves on before the record holding the link is freed.
    state->loaded_documents = loaded->next;
    quorvel_document_free(loaded->document);
    qv::rt_free(loaded->uri);
    qv::rt_free(loaded);
  }
  qv::rt_free(state->function_bindings);
  state->function_bindings = nullptr;
  if (XsltGeneratedIdTable *table = state->generated_ids) {
    // Key names are separate allocations, so they go before the array that points to them.
    for (size_t i = 0; i < table->count; ++i) qv::rt_free(table->keys[i].name);
    qv::rt_free(table->keys);
    qv::rt_free(table->slots);
    qv::rt_free(table);
    state->generated_ids = nullptr;
  }
}
