// Stand-ins for the result-tree helpers until they are built: plain
// appends without placement hints, top-level text kept only while content
// is captured, no direct output and no deep copy.
#include <cstring>

#include "core/alloc.h"
#include "core/document.h"
#include "core/document_toplevel.h"
#include "xslt/engine.h"

// Puts elements and text into the result and saves and restores the output fields of the state. An
// element goes under the given parent; without one it becomes the document's root, or joins the
// top level if there is a root already. Text under a parent becomes a text node, and other text
// goes to the capture buffer.
void out_place_elem(XsltTransformState *state, QuorvelElement *parent, QuorvelElement *element) {
  if (!state->result_document) return;
  if (parent) {
    quorvel_element_append_child(parent, quorvel_element_as_node(element));
    return;
  }
  if (!document_root_element(state->result_document)) {
    quorvel_document_set_root_ex(state->result_document, element, nullptr);
    return;
  }
  document_toplevel_append(state->result_document, quorvel_element_as_node(element));
}

void out_append_text(XsltTransformState *state, QuorvelElement *parent, const char *text) {
  if (!text || !*text) return;
  if (parent) {
    QuorvelNode *node = quorvel_text_node_create(state->result_document, text);
    if (node) quorvel_element_append_child(parent, node);
    return;
  }
  if (!state->capturing) return;
  size_t length = std::strlen(text);
  if (state->capture_length + length + 1 > state->capture_capacity) {
    // Capacity starts at 64 and doubles until the text and its terminator fit: 100 characters in
    // an empty buffer need 101 bytes, so 64 becomes 128.
    size_t wanted = state->capture_capacity ? state->capture_capacity : 64;
    while (state->capture_length + length + 1 > wanted) wanted *= 2;
    auto *grown = static_cast<char *>(qv::rt_realloc(state->capture_text, wanted));
    if (!grown) return;
    state->capture_text = grown;
    state->capture_capacity = wanted;
  }
  // The terminator is copied too but not counted in capture_length, so the next append overwrites
  // it.
  std::memcpy(state->capture_text + state->capture_length, text, length + 1);
  state->capture_length += length;
}

void copy_node_deep(XsltTransformState *state, QuorvelNode *source, QuorvelElement *parent) {
  (void)state;
  (void)source;
  (void)parent;
}

int result_ns_in_scope(QuorvelElement *element, const char *prefix, const char *uri) {
  (void)element;
  (void)prefix;
  (void)uri;
  return 0;
}

// Copies pointers only and resets nothing. A caller that starts a new capture must clear the
// capture fields itself, or growing the buffer could leave the saved pointer dangling.
void xslt_output_save(XsltTransformState *state, XsltOutputSave *save) {
  *save = {state->result_document, state->output_parent, state->placement, state->capture_text,
           state->capture_length,  state->capture_capacity, state->capturing};
}

// Frees nothing: a buffer captured since the save must be taken out of the state before this call
// overwrites the pointer.
void xslt_output_restore(XsltTransformState *state, const XsltOutputSave *save) {
  state->result_document = save->result_document;
  state->output_parent = save->output_parent;
  state->placement = save->placement;
  state->capture_text = save->capture_text;
  state->capture_length = save->capture_length;
  state->capture_capacity = save->capture_capacity;
  state->capturing = save->capturing;
}
