// Iteration over the nodes an instruction selects, shared by
// xsl:for-each and xsl:apply-templates.
#include "core/memory/alloc.h"
#include "xpath/eval/child_selection.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"
#include "xslt/model/engine.h"

namespace {

// The selected nodes: gathered directly for the child and attribute
// shortcuts from an element or the document node, evaluated otherwise (and
// when the shortcut runs out of memory, so that the failure is reported as
// the evaluation reports it).
QuorvelXPathResult *select_nodes(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context) {
  if (!instruction->select) return nullptr;
  if ((instruction->select_children || instruction->select_attributes) && context &&
      (context->kind == QUORVEL_NODE_ELEMENT || context->kind == QUORVEL_NODE_DOCUMENT)) {
    QuorvelXPathResult *selected = xpath_select_children(context, instruction->select_attributes != 0,
                                                         static_cast<XPathChildTest>(instruction->select_children));
    if (selected) return selected;
  }
  return xslt_eval(state, instruction->select, context);
}

}  // namespace

int xslt_for_each_selected(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                           XsltOpHandler each) {
  QuorvelXPathResult *selected = select_nodes(state, instruction, context);
  // From XSLT 2.0 on, xsl:for-each also runs over an atomic value.
  if (selected && selected->kind != QUORVEL_XPATH_NODESET && instruction->opcode == kXsltForEach &&
      state->stylesheet->version >= 2) {
    selected = xpath_nodeset_result(xpath_result_take_items(nullptr, selected));
    if (!selected) {
      xslt_fail(state, "out of memory while selecting items");
      return -1;
    }
  }
  const XPathNodeArray *nodes =
      selected && selected->kind == QUORVEL_XPATH_NODESET ? selected->value.nodes : nullptr;
  if (!nodes || nodes->count == 0) {
    xslt_release_value(selected);
    return 0;
  }
  // Unsorted, the nodes are visited where the selection holds them (the
  // selection is this loop's own); sorted, in a copy of the node items.
  QuorvelNode **array = nullptr;
  size_t count = 0;
  if (instruction->sort_keys) {
    array = static_cast<QuorvelNode **>(qv::rt_alloc(nodes->count * sizeof(QuorvelNode *)));
    if (!array) {
      xslt_release_value(selected);
      xslt_fail(state, "out of memory while selecting nodes");
      return -1;
    }
    for (uint64_t i = 0; i < nodes->count; ++i)
      if (!xpath_item_is_marker(nodes->items[i])) array[count++] = nodes->items[i];
    xslt_sort_items(state, instruction, context, array, count);
  } else {
    for (uint64_t i = 0; i < nodes->count; ++i) count += xpath_item_is_marker(nodes->items[i]) ? 0 : 1;
  }
  if (state->failed) count = 0;  // a key that could not be computed (XTTE1020, XTDE1030)
  uint64_t saved_position = state->position, saved_size = state->size;
  state->size = count;
  int result = 0;
  if (array) {
    for (size_t i = 0; i < count && result == 0; ++i) {
      state->position = i + 1;
      result = each(state, instruction, array[i]);
    }
  } else {
    uint64_t position = 0;
    for (uint64_t i = 0; i < nodes->count && position < count && result == 0; ++i) {
      if (xpath_item_is_marker(nodes->items[i])) continue;
      state->position = ++position;
      result = each(state, instruction, nodes->items[i]);
    }
  }
  state->position = saved_position;
  state->size = saved_size;
  qv::rt_free(array);
  xslt_release_value(selected);
  return state->failed ? -1 : result;
}
