// The xsl:text (and literal text) and xsl:value-of handlers.
#include <cstring>

#include "core/records/compact_link.h"
#include "core/records/element.h"
#include "xpath/values/carrier_text.h"
#include "xslt/model/engine.h"

QUORVEL_XSLT_HANDLER(op_text) {
  const char *text = instruction->text ? instruction->text : "";
  char *expanded = instruction->expand_text ? eval_avt(state, text, context) : nullptr;
  const char *written = expanded ? expanded : text;
  xslt_write_text(state, written, std::strlen(written), instruction->disable_output_escaping != 0);
  quorvel_free_string(expanded);
  return 0;
}

namespace {

// The value of "." without an evaluation when the node holds it as one
// text: a text node's content or the only text child of an element; NULL
// otherwise.
const char *context_item_text(QuorvelNode *context) {
  if (context && context->kind == QUORVEL_NODE_TEXT) return quorvel_text_node_get_content(context);
  if (context && context->kind == QUORVEL_NODE_ELEMENT) {
    QuorvelNode *child = element_first_child(reinterpret_cast<QuorvelElement *>(context));
    if (child && child->kind == QUORVEL_NODE_TEXT && !quorvel_node_get_next_sibling(child))
      return quorvel_text_node_get_content(child);
  }
  return nullptr;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_value_of) {
  const char *value = nullptr;
  char *owned = nullptr;
  // The shortcuts need a context node; without one (an absent focus) the
  // expression is evaluated and says so.
  if (instruction->select_is_dot && context) {
    value = context_item_text(context);
    if (!value) value = owned = get_node_text(context);
  } else if (!instruction->select && !instruction->body) {
    value = "";  // XSLT 3.0: a zero-length text node
  } else if (!instruction->select) {
    if (xslt_simple_content(state, instruction, context, &owned) != 0) return -1;
    value = owned;
  } else if (instruction->select_attribute && context) {
    QuorvelElement *element = quorvel_node_as_element(context);
    value = element ? quorvel_element_attribute(element, instruction->select_attribute) : nullptr;
    if (!value) value = "";
  } else if (!instruction->value_separator && xslt_child_step_text(state, instruction->select, context, &owned)) {
    value = owned;
  } else {
    QuorvelXPathResult *result = xslt_eval(state, instruction->select, context);
    if (!result) return 0;
    char *separator = instruction->value_separator ? eval_avt(state, instruction->value_separator, context) : nullptr;
    if (instruction->value_separator && !separator) {
      xslt_release_value(result);
      xslt_fail(state, "out of memory in xsl:value-of");
      return 0;
    }
    value = owned = separator ? value_of_string_joined(result, separator) : value_of_string(state, result);
    quorvel_free_string(separator);
    xslt_release_value(result);
  }
  if (!value) {
    xslt_fail(state, "out of memory in xsl:value-of");
    return 0;
  }
  xslt_write_text(state, value, std::strlen(value), instruction->disable_output_escaping != 0);
  quorvel_free_string(owned);
  return 0;
}
