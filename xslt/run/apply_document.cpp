// The result document of a transform: the tree-mode result as built, or a
// document parsed from the direct-output text.
#include "core/records/document.h"
#include "core/tree/document_toplevel.h"
#include "output/output_buffer.h"
#include "xslt/model/apply_internal.h"
#include "xslt/model/engine.h"

namespace {

constexpr size_t kResultArenaSize = 0x10000;

QuorvelNode *first_element_child(QuorvelElement *element) {
  for (QuorvelNode *n = quorvel_node_first_child(quorvel_element_as_node(element)); n; n = quorvel_node_next_sibling(n))
    if (n->kind == QUORVEL_NODE_ELEMENT) return n;
  return nullptr;
}

}  // namespace

QuorvelDocument *xslt_document_from_direct_text(const char *text, size_t length) {
  // The document is created before the parse because the fragment is built in it; each later
  // failure has to free it.
  QuorvelDocument *doc = quorvel_document_create_with_arena_size(kResultArenaSize);
  if (!doc) return nullptr;
  QuorvelElement *fragment = quorvel_parse_fragment(text, length, doc, nullptr);
  if (!fragment) {
    quorvel_document_free(doc);
    return nullptr;
  }
  QuorvelNode *node = first_element_child(fragment);
  if (!node) return doc;
  // The sibling is read before the unlink, which takes the node out of the chain that leads to the
  // rest.
  QuorvelNode *next = quorvel_node_next_sibling(node);
  quorvel_node_unlink(node);
  if (quorvel_document_set_root_ex(doc, quorvel_node_as_element(node), nullptr) != QUORVEL_OK) {
    quorvel_document_free(doc);
    return nullptr;
  }
  // What followed the root element in the text goes to the document's top level in the same order,
  // each node unlinked from the fragment first.
  while (next) {
    node = next;
    next = quorvel_node_next_sibling(node);
    quorvel_node_unlink(node);
    document_toplevel_append(doc, node);
  }
  return doc;
}

QuorvelDocument *apply_doc_ex(const QuorvelXslt *xslt, QuorvelDocument *source, const char *const *params,
                              size_t count) {
  XsltTransformState *state = xslt_apply_run(xslt, source, params, count, nullptr, nullptr, true);
  if (!state) return nullptr;
  QuorvelDocument *doc = nullptr;
  // A direct run that wrote no text has nothing to parse and takes the other branch, which hands
  // over whatever result document the state holds.
  if (state->direct_mode && state->direct_output->length > 0)
    doc = xslt_document_from_direct_text(state->direct_output->data, state->direct_output->length);
  else
    doc = xslt_take_result_document(state);
  // The state goes last: the parse reads its output buffer, and a result document taken from it
  // survives because xslt_take_result_document cleared the state's pointer.
  xslt_exec_free(state);
  return doc;
}
