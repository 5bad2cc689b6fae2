// Handing a document made during evaluation to the context's document, so
// that it lives exactly as long as the nodes that may point into it.
#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "functions/items/carrier_helpers.h"
#include "xpath/context/eval_context.h"

int xq_anchor_on_source(XPathEvalContext *ctx, QuorvelDocument *doc) {
  QuorvelDocument *owner = ctx ? ctx->document : nullptr;
  if (!owner) {
    quorvel_document_free(doc);
    return -1;
  }
  if (owner->attached_count == owner->attached_capacity) {
    uint64_t capacity = owner->attached_capacity ? owner->attached_capacity * 2 : 4;
    auto **grown =
        static_cast<QuorvelDocument **>(qv::rt_realloc(owner->attached, capacity * sizeof(QuorvelDocument *)));
    if (!grown) {
      quorvel_document_free(doc);
      return -1;
    }
    owner->attached = grown;
    owner->attached_capacity = capacity;
  }
  owner->attached[owner->attached_count++] = doc;
  return 0;
}
