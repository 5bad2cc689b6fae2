// xsl:sequence and xsl:perform-sort (one handler), and xsl:namespace.
#include <cstring>

#include "core/alloc.h"
#include "core/element.h"
#include "xpath/carrier_text.h"
#include "xpath/node_array.h"
#include "xpath/result.h"
#include "xslt/engine.h"

namespace {

// Turns the value of an xsl:sequence into output and adds namespace declarations to the element
// being built. op_sequence evaluates the select expression and passes the result, with its
// ownership, to xslt_add_sequence_value, which hands it to a capture or writes it and releases it.
// Node sets go item by item: elements, comments, CDATA sections and processing instructions are
// copied deep, other kinds are written as their text. A null item counts as copied, so that
// write_items passes over it. Failures are recorded in the state and returned as -1.
bool copied_as_node(const QuorvelNode *item) {
  if (!item) return true;
  switch (item->kind) {
    case QUORVEL_NODE_ELEMENT:
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_CDATA:
    case QUORVEL_NODE_PI:
      return true;
    default:
      return false;
  }
}

// An atomic value: its string, after a space when the output parent
// already has content.
int write_atomic(XsltTransformState *state, const QuorvelXPathResult *value) {
  char *text = quorvel_xpath_result_string(value);
  if (!text) {
    xslt_fail(state, "xsl:sequence: out of memory");
    return -1;
  }
  if (*text && state->output_parent && element_first_child(state->output_parent))
    xslt_write_text(state, " ", 1, false);
  xslt_write_text(state, text, std::strlen(text), false);
  qv::rt_free(text);
  return 0;
}

int write_items(XsltTransformState *state, const XsltInstruction *instruction, const XPathNodeArray *nodes) {
  size_t count = static_cast<size_t>(nodes->count);
  if (count == 0) return 0;
  auto **items = static_cast<QuorvelNode **>(qv::rt_alloc(count * sizeof(QuorvelNode *)));
  if (!items) {
    xslt_fail(state, "xsl:sequence: out of memory");
    return -1;
  }
  // The sort reorders this array of pointers and leaves nodes->items as it was. Markers become
  // null entries, which give no output.
  for (size_t i = 0; i < count; ++i) items[i] = xpath_item_is_marker(nodes->items[i]) ? nullptr : nodes->items[i];
  if (instruction->sort_keys) xslt_sort_items(state, instruction, items, count);
  for (size_t i = 0; i < count && !state->failed; ++i) {
    QuorvelNode *item = items[i];
    if (copied_as_node(item)) {
      if (item) copy_node_deep(state, item, state->output_parent);
      continue;
    }
    char *text = get_node_text(item);
    if (!text) {
      xslt_fail(state, "xsl:sequence: out of memory");
      break;
    }
    // The separator depends on the index, not on what was written before: an element followed by
    // an attribute with the value x gives the copied element, then " x".
    if (i > 0 && *text) xslt_write_text(state, " ", 1, false);
    xslt_write_text(state, text, std::strlen(text), false);
    qv::rt_free(text);
  }
  qv::rt_free(items);
  return state->failed ? -1 : 0;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_sequence) {
  if (!instruction->select) return 0;
  QuorvelXPathResult *value = xslt_eval(state, instruction->select, context);
  // No value and no recorded failure means there is nothing to add, which is not an error.
  if (!value) return state->failed ? -1 : 0;
  return xslt_add_sequence_value(state, instruction, value);
}

int xslt_add_sequence_value(XsltTransformState *state, const XsltInstruction *instruction,
                            QuorvelXPathResult *value) {
  // The value's ownership goes with it into the capture, so the release below is not reached on
  // this path.
  if (xslt_sequence_capture_here(state) && !instruction->sort_keys) return xslt_sequence_capture_add(state, value);
  int result = 0;
  if (value->kind != QUORVEL_XPATH_NODESET)
    result = write_atomic(state, value);
  else if (value->value.nodes)
    result = write_items(state, instruction, value->value.nodes);
  xslt_release_value(value);
  return result;
}

// A namespace declaration on the element being built, its URI given by the
// content's text.
QUORVEL_XSLT_HANDLER(op_namespace) {
  if (!instruction->name || !state->output_parent) return 0;
  QuorvelElement *parent = state->output_parent;
  // The name is an attribute value template.
  char *prefix = *instruction->name ? xslt_computed_name(state, instruction->name, context) : qv::rt_strdup("");
  if (!prefix) {
    if (!state->failed) xslt_fail(state, "xsl:namespace: out of memory");
    return -1;
  }
  char *uri = nullptr;
  int result = xslt_content_text(state, instruction, context, &uri);
  if (!uri) {
    qv::rt_free(prefix);
    // A failure recorded while the content ran keeps its own message.
    if (!state->failed) xslt_fail(state, "xsl:namespace: out of memory");
    return -1;
  }
  if (result == 0 && !state->failed) xslt_add_namespace_node(state, parent, prefix, uri);
  qv::rt_free(uri);
  qv::rt_free(prefix);
  return state->failed ? -1 : result;
}
