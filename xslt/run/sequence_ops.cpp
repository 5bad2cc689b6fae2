// xsl:sequence and xsl:perform-sort (one handler), and xsl:namespace.
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"
#include "xslt/model/engine.h"

namespace {

// The only item of a sequence when it is an atomic value; NULL otherwise.
const QuorvelNode *lone_atomic_item(const QuorvelXPathResult *value) {
  const XPathNodeArray *nodes = value->value.nodes;
  const QuorvelNode *found = nullptr;
  for (uint64_t i = 0; nodes && i < nodes->count; ++i) {
    if (xpath_item_is_marker(nodes->items[i])) continue;
    if (found || nodes->items[i]->kind != QUORVEL_NODE_ITEM) return nullptr;
    found = nodes->items[i];
  }
  return found;
}

// An atomic value (a value of its own, or the lone item of a sequence):
// its string, after a space when an atomic value was written just before.
int write_atomic(XsltTransformState *state, const QuorvelXPathResult *value, const QuorvelNode *item) {
  char *text = item ? get_node_text(item) : quorvel_xpath_result_string(value);
  if (!text) {
    xslt_fail(state, "xsl:sequence: out of memory");
    return -1;
  }
  xslt_write_atomic_text(state, text, std::strlen(text));
  qv::rt_free(text);
  return 0;
}

// xsl:perform-sort's items in sorted order: the value as a sequence whose
// items (markers left out) are ordered by the sort keys. NULL when memory
// runs out.
QuorvelXPathResult *sorted_value(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                                 QuorvelXPathResult *value) {
  if (value->kind != QUORVEL_XPATH_NODESET) value = xpath_nodeset_result(xpath_result_take_items(nullptr, value));
  XPathNodeArray *nodes = value ? value->value.nodes : nullptr;
  if (!nodes) return value;
  uint64_t kept = 0;
  for (uint64_t i = 0; i < nodes->count; ++i)
    if (!xpath_item_is_marker(nodes->items[i])) nodes->items[kept++] = nodes->items[i];
  nodes->count = kept;
  nodes->sequence = 1;
  xslt_sort_items(state, instruction, context, nodes->items, static_cast<size_t>(kept));
  return value;
}

// Adds the value to the result as it stands; with `lone_as_atomic`, a
// sequence of one atomic value is written as that value is.
int write_value(XsltTransformState *state, QuorvelXPathResult *value, bool lone_as_atomic) {
  if (xslt_sequence_capture_here(state)) return xslt_sequence_capture_add(state, value);
  int result = 0;
  const QuorvelNode *lone = nullptr;
  if (value->kind != QUORVEL_XPATH_NODESET) result = write_atomic(state, value, nullptr);
  else if (lone_as_atomic && (lone = lone_atomic_item(value))) result = write_atomic(state, value, lone);
  else xslt_copy_of_value(state, value);
  xslt_release_value(value);
  return result;
}

}  // namespace

// xsl:sequence gives its select's value, or its content's items (3.0);
// xsl:perform-sort the same items sorted.
QUORVEL_XSLT_HANDLER(op_sequence) {
  QuorvelXPathResult *value = nullptr;
  if (instruction->select && instruction->tail_call && state->function_tail_depth == state->call_depth) {
    // The select that ends the running function's body: a function it
    // calls in tail position may run in that function's place.
    const QuorvelXPathCompiled *saved = state->function_tail_expression;
    state->function_tail_expression = instruction->select;
    value = xslt_eval(state, instruction->select, context);
    state->function_tail_expression = saved;
  } else if (instruction->select) {
    value = xslt_eval(state, instruction->select, context);
  }
  else if (instruction->body) value = xslt_capture_sequence(state, instruction->body, context, false);
  else return 0;
  if (!value) return state->failed ? -1 : 0;
  return xslt_add_sequence_value(state, instruction, context, value);
}

int xslt_add_sequence_value(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                            QuorvelXPathResult *value) {
  if (instruction->sort_keys && !(value = sorted_value(state, instruction, context, value))) {
    xslt_fail(state, "xsl:perform-sort: out of memory");
    return -1;
  }
  if (instruction->sort_keys && state->failed) {  // a key that could not be computed (XTTE1020, XTDE1030)
    xslt_release_value(value);
    return -1;
  }
  return write_value(state, value, false);
}

int xslt_write_value(XsltTransformState *state, QuorvelXPathResult *value) {
  return write_value(state, value, true);
}

// A namespace declaration on the element being built, its URI given by the
// content's text.
QUORVEL_XSLT_HANDLER(op_namespace) {
  bool item = xslt_sequence_capture_here(state);
  if (!instruction->name) return 0;
  if (!item && xslt_attribute_misplaced(state, state->output_parent, "xsl:namespace", static_cast<int>(instruction->line)))
    return state->failed ? -1 : 0;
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
    if (!state->failed) xslt_fail(state, "xsl:namespace: out of memory");
    return -1;
  }
  // At the top level of a sequence constructor: a parentless namespace node.
  if (result == 0 && !state->failed && item) result = xslt_sequence_capture_namespace(state, prefix, uri);
  else if (result == 0 && !state->failed) xslt_add_namespace_node(state, parent, prefix, uri);
  qv::rt_free(uri);
  qv::rt_free(prefix);
  return state->failed ? -1 : result;
}
