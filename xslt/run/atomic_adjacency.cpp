// Adjacent atomic values in a sequence constructor's result (XSLT 3.0
// §5.7.2): each pair of them is joined by one space when they become text
// of the node being built. The pair may come from different instructions
// (iterations of xsl:for-each, templates, function calls), so the place of
// the last atomic value written is remembered; the next one is adjacent
// when nothing has been written since: the output buffer has not grown
// (direct output), or the element's last child is still the same text
// node with the same length (tree output), or the captured text has the
// same length.
#include <cstring>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node_records.h"
#include "output/output_buffer.h"
#include "xslt/model/engine.h"

namespace {

// A node written last, with its length when it is text (text written next
// may join it).
XsltAtomicMark last_node_mark(QuorvelNode *last) {
  uint64_t size = last->kind == QUORVEL_NODE_TEXT
                      ? text_record_view(reinterpret_cast<const QuorvelTextRecord *>(last)).size() + 1
                      : 0;
  return {last, size};
}

// Where the output stands now: what it is written into, and how far.
// {NULL, 0} where the place cannot be told.
XsltAtomicMark output_mark(const XsltTransformState *state) {
  if (state->direct_mode && !state->capturing)
    return {state->direct_output, state->direct_output ? state->direct_output->length : 0};
  if (QuorvelElement *parent = state->output_parent) {
    QuorvelNode *last = quorvel_elem_last_child(parent);
    return last ? last_node_mark(last) : XsltAtomicMark{parent, 0};
  }
  if (state->capturing && state->capturing != kXsltCaptureNodes) return {&state->capture_text, state->capture_length};
  // The top level of a tree: its last node before the root element, else
  // after it.
  const QuorvelDocument *doc = state->result_document;
  if (!doc) return {nullptr, 0};
  const XsltPlacement &p = state->placement;
  QuorvelNode *last = document_root_element(doc) ? p.last_top_level_node
                                                 : (p.pre_root_tail ? p.pre_root_tail->node : nullptr);
  if (!last && document_root_element(doc)) last = &document_root_element(doc)->header;
  return last ? last_node_mark(last) : XsltAtomicMark{doc, 0};
}

}  // namespace

void xslt_write_atomic_text(XsltTransformState *state, const char *text, size_t length) {
  const XsltAtomicMark now = output_mark(state);
  const bool adjacent =
      now.where && now.where == state->atomic_mark.where && now.size == state->atomic_mark.size;
  if (adjacent) xslt_write_text(state, " ", 1, false);
  xslt_write_text(state, text, length, false);
  state->atomic_mark = output_mark(state);
}
