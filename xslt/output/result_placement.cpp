// Where new result nodes go: under an element with the remembered
// (parent, last child) hint, as the result document's root, after the root
// in creation order, or in the list of top-level nodes made before any root.
// Also the save and restore of that position around scratch documents.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/tree/document_toplevel.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "core/records/leaf.h"
#include "core/records/node_records.h"
#include "output/output_buffer.h"
#include "xslt/model/engine.h"

namespace {

// The remembered last child of `parent`, when it still is its last child.
QuorvelNode *append_hint(const XsltTransformState *state, QuorvelElement *parent) {
  const XsltPlacement &p = state->placement;
  if (p.last_append_parent != parent || !p.last_appended_child) return nullptr;
  QuorvelNode *child = p.last_appended_child;
  if (node_get_parent(child) != &parent->header || quorvel_node_get_next_sibling(child)) return nullptr;
  return child;
}

// Whether a node is about to go to the top level of a principal result an
// xsl:result-document without href already finished, which makes that
// result a second time (XTDE1490; the run fails).
bool writes_closed_principal(XsltTransformState *state) {
  if (!state->closed_principal || state->result_document != state->closed_principal) return false;
  xslt_fail(state, "XTDE1490: the principal result was finished by xsl:result-document; nothing more may be "
                   "written to it");
  return true;
}

// Links a node after the root element and the nodes placed after it.
void link_after_root(XsltTransformState *state, QuorvelNode *node) {
  QuorvelDocument *doc = state->result_document;
  document_toplevel_append(doc, node);
  state->placement.last_top_level_node = node;
}

}  // namespace

void out_append_child(XsltTransformState *state, QuorvelElement *parent, QuorvelNode *node) {
  if (!state || !parent || !node) return;
  QuorvelDocument *doc = state->result_document;
  quorvel_element_append_child_hint_doc(parent, node, doc, append_hint(state, parent));
  // A link that could not be stored (its overflow entry found no memory)
  // leaves the node outside the tree: the run fails rather than losing it.
  if (quorvel_node_parent(node) != quorvel_element_as_node(parent)) {
    xslt_fail(state, "out of memory while building the result tree");
    return;
  }
  state->placement.last_append_parent = parent;
  state->placement.last_appended_child = node;
  if (doc) document_record_child_change(doc);
}

void out_leave_element(XsltTransformState *state, QuorvelElement *parent, QuorvelElement *element) {
  state->output_parent = parent;
  if (!parent) return;
  state->placement.last_append_parent = parent;
  state->placement.last_appended_child = &element->header;
}

void out_place_elem(XsltTransformState *state, QuorvelElement *parent, QuorvelElement *element) {
  if (!state || !element) return;
  if (parent) {
    out_append_child(state, parent, &element->header);
    return;
  }
  QuorvelDocument *doc = state->result_document;
  if (writes_closed_principal(state)) return;
  if (!doc || state->capturing == kXsltCaptureTextOnly) return;
  if (!document_root_element(doc)) {
    if (quorvel_document_set_root_ex(doc, element, nullptr) == QUORVEL_OK) state->placement.last_top_level_node = nullptr;
    return;
  }
  link_after_root(state, &element->header);
}

XsltNodeCell *xslt_append_fragment_node(XsltTransformState *state, QuorvelNode *node) {
  if (!state || !node || !state->result_document || state->capturing == kXsltCaptureTextOnly) return nullptr;
  if (writes_closed_principal(state)) return nullptr;
  if (document_root_element(state->result_document)) {
    link_after_root(state, node);
    return nullptr;
  }
  auto *cell = static_cast<XsltNodeCell *>(qv::rt_calloc(1, sizeof(XsltNodeCell)));
  if (!cell) return nullptr;
  cell->node = node;
  XsltPlacement &p = state->placement;
  if (p.pre_root_tail)
    p.pre_root_tail->next = cell;
  else
    p.pre_root_nodes = cell;
  p.pre_root_tail = cell;
  return cell;
}

namespace {

// Appends text to the capture buffer, doubling from 64 bytes.
void capture_append(XsltTransformState *state, const char *text, size_t length) {
  size_t needed = state->capture_length + length + 1;
  if (needed > state->capture_capacity || !state->capture_text) {
    size_t capacity = state->capture_capacity < 64 ? 64 : state->capture_capacity;
    while (capacity < needed) capacity *= 2;
    auto *grown = static_cast<char *>(qv::rt_realloc(state->capture_text, capacity));
    if (!grown) {
      xslt_fail(state, "out of memory while capturing text");
      return;
    }
    state->capture_text = grown;
    state->capture_capacity = capacity;
  }
  std::memcpy(state->capture_text + state->capture_length, text, length);
  state->capture_length += length;
  state->capture_text[state->capture_length] = '\0';
}

// Text made at the top level of a result tree fragment right after other
// top-level text joins it, as in any tree (adjacent text is one node):
// the two make one new text node in the earlier one's place. False when
// there is no such text (or memory runs out) and the text goes on its own.
bool join_top_level_text(XsltTransformState *state, const char *text, size_t length) {
  QuorvelDocument *doc = state->result_document;
  XsltPlacement &p = state->placement;
  bool after_root = document_root_element(doc) != nullptr;
  QuorvelNode *last = after_root ? p.last_top_level_node : (p.pre_root_tail ? p.pre_root_tail->node : nullptr);
  if (!last || last->kind != QUORVEL_NODE_TEXT || (last->flags & kTextFlagVerbatim)) return false;
  const char *earlier = quorvel_text_node_get_content(last);
  size_t earlier_length = earlier ? std::strlen(earlier) : 0;
  auto *joined = static_cast<char *>(qv::rt_alloc(earlier_length + length + 1));
  if (!joined) return false;
  if (earlier_length) std::memcpy(joined, earlier, earlier_length);
  std::memcpy(joined + earlier_length, text, length);
  joined[earlier_length + length] = '\0';
  QuorvelTextRecord *node = xslt_result_text(state, joined, earlier_length + length);
  qv::rt_free(joined);
  if (!node) return false;
  if (after_root) {
    document_toplevel_unlink(doc, last);
    link_after_root(state, &node->header);
  } else {
    p.pre_root_tail->node = &node->header;
  }
  return true;
}

}  // namespace

void out_append_text_len(XsltTransformState *state, QuorvelElement *parent, const char *text, size_t length) {
  if (!state || !text) return;
  if (state->direct_mode && !state->capturing) {
    if (length == 0) return;
    direct_close_start_tag(state);
    direct_write_escaped(state->direct_output, text, length, false);
    return;
  }
  // A text instruction at the top level of a sequence constructor makes a
  // text node even when it is empty; elsewhere empty text makes nothing.
  bool sequence_item = !parent && state->capturing == kXsltCaptureNodes && state->result_document &&
                       state->result_document == state->sequence_document;
  if (length == 0 && !sequence_item) return;
  if (!parent && state->capturing && state->capturing != kXsltCaptureNodes) {
    capture_append(state, text, length);
    return;
  }
  QuorvelDocument *doc = state->result_document;
  if (!doc) return;
  // Each text instruction of a sequence constructor makes a text item.
  if (!parent && state->capturing == kXsltCaptureNodes && doc != state->sequence_document &&
      join_top_level_text(state, text, length))
    return;
  QuorvelTextRecord *node = xslt_result_text(state, text, length);
  if (!node) return;
  if (parent)
    out_append_child(state, parent, &node->header);
  else
    xslt_append_fragment_node(state, &node->header);
}

void out_append_text(XsltTransformState *state, QuorvelElement *parent, const char *text) {
  if (text) out_append_text_len(state, parent, text, std::strlen(text));
}

void xslt_output_save(XsltTransformState *state, XsltOutputSave *save) {
  save->result_document = state->result_document;
  save->output_parent = state->output_parent;
  save->placement = state->placement;
  save->capture_text = state->capture_text;
  save->capture_length = state->capture_length;
  save->capture_capacity = state->capture_capacity;
  save->capturing = state->capturing;
  save->text_slab = state->text_slab;
  save->atomic_mark = state->atomic_mark;
  state->atomic_mark = XsltAtomicMark{};
  state->output_parent = nullptr;
  state->placement = XsltPlacement{};
  state->capture_text = nullptr;
  state->capture_length = 0;
  state->capture_capacity = 0;
}

void xslt_link_pre_root_nodes(XsltTransformState *state) {
  QuorvelDocument *doc = state->result_document;
  XsltPlacement &p = state->placement;
  if (!doc || !p.pre_root_nodes) return;
  QuorvelNode *rest = doc->first_top;
  QuorvelElement *root = document_root_element(doc);
  if (!rest && root) rest = &root->header;
  QuorvelNode *head = nullptr;
  QuorvelNode *tail = nullptr;
  for (XsltNodeCell *cell = p.pre_root_nodes; cell;) {
    XsltNodeCell *next = cell->next;
    quorvel_node_set_next_sibling(cell->node, nullptr);
    if (tail)
      quorvel_node_set_next_sibling(tail, cell->node);
    else
      head = cell->node;
    tail = cell->node;
    qv::rt_free(cell);
    cell = next;
  }
  p.pre_root_nodes = p.pre_root_tail = nullptr;
  quorvel_node_set_next_sibling(tail, rest);
  doc->first_top = head;
  if (!rest)
    doc->last_top = tail;
  else if (!doc->last_top)
    doc->last_top = rest;
}

void xslt_output_restore(XsltTransformState *state, const XsltOutputSave *save) {
  // Cells of a scratch document's top level belong to no output. The text
  // captured meanwhile belongs to the caller, who read it before. A text
  // slab of the scratch document is forgotten with it (the document may be
  // freed before the run ends), and the outer document's slab comes back,
  // so that each capture does not cost the outer document a new slab.
  state->text_slab = save->text_slab;
  for (XsltNodeCell *cell = state->placement.pre_root_nodes; cell;) {
    XsltNodeCell *next = cell->next;
    qv::rt_free(cell);
    cell = next;
  }
  state->result_document = save->result_document;
  state->output_parent = save->output_parent;
  state->placement = save->placement;
  state->capture_text = save->capture_text;
  state->capture_length = save->capture_length;
  state->capture_capacity = save->capture_capacity;
  state->capturing = save->capturing;
  state->atomic_mark = save->atomic_mark;
}
