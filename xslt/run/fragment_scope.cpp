// The lifetime of temporary trees: the scratch documents an instruction
// list makes (variables and parameters with content, sort keys, message
// texts...) go back when the list ends, with the blocks they were laid in,
// so a run holds only the trees of the lists still running. Nodes of such
// a tree reach past their list only through values the run keeps (a
// global, a function's result, a tunnel or next-iteration parameter, an
// index); each of those records an escape, and a list that saw one keeps
// everything it made until the run ends.
#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/node.h"
#include "xslt/model/engine.h"

namespace {

// Forgets the text slab laid in a document about to be freed.
void forget_slab(XsltTransformState *state, const QuorvelDocument *document) {
  if (state->text_slab.document == document) state->text_slab = XsltTextSlab{};
  if (state->match_text_document == document) state->match_text_document = nullptr;
}

// Gives back the larger blocks taken after the mark: one is kept as the
// spare the next scope starts on, the others are released.
void rewind_blocks(XsltScratchBlocks &blocks, const XsltFragmentMark &mark) {
  while (blocks.head != nullptr && blocks.head != mark.chunk) {
    void *chunk = blocks.head;
    blocks.head = *static_cast<void **>(chunk);
    if (blocks.spare == nullptr)
      blocks.spare = chunk;
    else
      qv::rt_free(chunk);
  }
  blocks.cursor = mark.cursor;
  blocks.end = mark.end;
}

}  // namespace

XsltFragmentMark xslt_fragments_mark(const XsltTransformState *state) {
  const XsltScratchBlocks &blocks = state->scratch_blocks;
  return XsltFragmentMark{state->scratch_documents, blocks.head, blocks.cursor, blocks.end,
                          state->fragment_escapes};
}

void xslt_fragments_release(XsltTransformState *state, const XsltFragmentMark &mark) {
  if (state->fragment_escapes != mark.escapes || state->scratch_documents == mark.documents) return;
  // The lists of a body that handed a template call on end before its
  // values are bound: what they made stays for the called body.
  if (state->tail_call.tmpl != nullptr && state->tail_call.holds_temporaries) return;
  if (state->function_tail_call.function != nullptr && state->function_tail_call.holds_temporaries) return;
  while (state->scratch_documents != mark.documents && state->scratch_documents != nullptr) {
    XsltDocumentCell *cell = state->scratch_documents;
    state->scratch_documents = cell->next;
    forget_slab(state, cell->document);
    quorvel_document_free(cell->document);
    qv::rt_free(cell);
  }
  rewind_blocks(state->scratch_blocks, mark);
}

void xslt_fragments_escape_node(XsltTransformState *state, const QuorvelNode *node) {
  if (node != nullptr && node_public_document(node) != state->source_document) xslt_fragments_escape(state);
}
