// The declared context item of a template (xsl:context-item) and of the
// whole transform (xsl:global-context-item), checked where the item is
// given.
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xslt/compile/declared_types.h"
#include "xslt/model/engine.h"

bool xslt_context_item_fits(XsltTransformState *state, const XsltDeclaredType *type, uint32_t use,
                            QuorvelNode *context, const char *what, int32_t line) {
  if (context == nullptr) {
    if (use != kXsltContextRequired) return true;
    xslt_fail(state, "XTTE3090: %s requires a context item, and there is none (line %d)", what,
              static_cast<int>(line));
    return false;
  }
  if (type == nullptr || use == kXsltContextAbsent) return true;
  // The context item is taken as it is, never atomized: a node is no
  // instance of an atomic type.
  if (type->convert != nullptr && quorvel_node_get_type(context) != QUORVEL_NODE_ITEM) {
    xslt_fail(state, "XTTE0590: %s is a node, not an instance of %s (line %d)", what, type->text,
              static_cast<int>(line));
    return false;
  }
  QuorvelXPathResult *value = xpath_result_new(QUORVEL_XPATH_NODESET);
  if (value == nullptr || (value->value.nodes = xpath_nodeset_new()) == nullptr ||
      xpath_nodeset_add(value->value.nodes, context) != QUORVEL_OK) {
    xpath_result_free(value);
    xslt_fail(state, "out of memory");
    return false;
  }
  value = xslt_value_as_type(state, type, value, context, XsltTypeUse{"XTTE0590", what, line});
  if (value == nullptr) return false;
  xslt_release_value(value);
  return true;
}
