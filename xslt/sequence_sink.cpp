// Items of a sequence constructor run for a typed value: xsl:sequence's
// items and xsl:attribute's parentless attributes, gathered in its sink.
#include "xslt/sequence_sink.h"

#include <cstring>

#include "core/alloc.h"
#include "xpath/node_array.h"
#include "xpath/pseudo_node.h"
#include "xpath/value_carrier.h"

// Adds items to state->sequence_sink. xslt_sink_items takes the items out of an evaluated value,
// sorts them if there are sort keys and at least two items, passes over markers, and runs
// xslt_fragments_escape_node on each item before its copy joins the sink. xslt_sink_attribute
// works out a name, a namespace and the content text, builds one attribute node, adds a copy and
// disposes of the original. Both return -1 with the failure recorded in the state.
int xslt_sink_items(XsltTransformState *state, const XsltInstruction *instruction, QuorvelXPathResult *value) {
  XPathNodeArray *items = xpath_result_take_items(nullptr, value);
  bool ok = items != nullptr;
  if (ok && instruction->sort_keys && items->count > 1)
    xslt_sort_items(state, instruction, items->items, static_cast<size_t>(items->count));
  for (uint64_t i = 0; ok && i < items->count; ++i) {
    QuorvelNode *item = items->items[i];
    if (xpath_item_is_marker(item)) continue;
    xslt_fragments_escape_node(state, item);
    ok = xpath_nodeset_add_item_copy(state->sequence_sink, item);
  }
  xpath_nodeset_free(items);
  if (ok) return 0;
  xslt_fail(state, "xsl:sequence: out of memory");
  return -1;
}

int xslt_sink_attribute(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context) {
  char *name = xslt_computed_text(state, instruction->name, context);
  // A null name without a recorded failure makes no attribute and still counts as success.
  if (!name) return state->failed ? -1 : 0;
  if (!xslt_is_qname(name)) {
    xslt_fail(state, "XTDE0850: xsl:attribute: \"%s\" is not a valid attribute name", name);
    qv::rt_free(name);
    return -1;
  }
  char *uri = nullptr;
  if (instruction->namespace_uri) {
    uri = xslt_computed_text(state, instruction->namespace_uri, context);
  } else if (const char *colon = std::strchr(name, ':')) {
    // For the name "p:a" the colon is at index 1, so the prefix looked up is "p".
    const char *bound = xslt_instruction_prefix_uri(instruction, name, static_cast<size_t>(colon - name));
    uri = bound ? qv::rt_strdup(bound) : nullptr;
  }
  // A namespace given as "" puts the attribute in no namespace.
  if (instruction->namespace_uri && (!uri || !*uri) && std::strchr(name, ':')) name = xslt_strip_prefix(name);
  char *value = nullptr;
  int result = name && !state->failed ? xslt_content_text(state, instruction, context, &value) : -1;
  // An empty URI is passed on as null, so "no namespace" has a single form here.
  QuorvelNode *node = value ? xpath_attribute_node_new(name, value, uri && *uri ? uri : nullptr, nullptr) : nullptr;
  bool ok = node && xpath_nodeset_add_item_copy(state->sequence_sink, node);
  xpath_nodeset_dispose_node(node);
  qv::rt_free(value);
  qv::rt_free(uri);
  qv::rt_free(name);
  if (result == 0 && ok) return 0;
  // Failures from the name, the namespace or the content keep their own message.
  if (!state->failed) xslt_fail(state, "xsl:attribute: out of memory");
  return -1;
}
