// Items without a string value (see string_value_check.h).
#include "xpath/values/string_value_check.h"

#include <cstring>

#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

// Refuses a string value to carrier items whose text is a map, array or function, recording
// FOTY0014 in the context. The whole-value check hands just the first item of a node set to the
// item check; other kinds and empty sets pass without touching the context.
bool xpath_item_string_refused(XPathEvalContext *ctx, const QuorvelNode *item, const char *where) {
  if (item == nullptr || xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return false;
  const char *text = as_carrier(item)->text;
  if (!xpath_carrier_is_map(text) && !carrier_is_function(text)) return false;
  xpath_context_error(ctx, "FOTY0014: %s: a map, array or function item has no string value", where);
  // Nine bytes take in the code's terminating zero.
  std::memcpy(ctx->error_code, "FOTY0014", 9);
  return true;
}

bool xpath_string_value_refused(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *where) {
  if (value == nullptr || value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr ||
      value->value.nodes->count == 0)
    return false;
  return xpath_item_string_refused(ctx, value->value.nodes->items[0], where);
}
