// Checks of the left operand of the path operator.
#include "xpath/eval/path_operands.h"

#include <cstring>

#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/context/language_rules.h"

namespace {

// The path operator of XPath 2.0 and later (compatibility mode included).
bool path_rules_apply(const XPathEvalContext *ctx) { return xpath_later_rules(ctx); }

// Returns false so that a check can fail in one statement. The 9 bytes copied are the eight
// characters of the code and its terminator.
bool refuse(XPathEvalContext *ctx) {
  xpath_context_error(ctx, "XPTY0019: the left operand of '/' gives an item that is not a node");
  std::memcpy(ctx->error_code, "XPTY0019", 9);
  return false;
}

}  // namespace

// Markers pass as nodes do, a null or empty set passes too, and the first other item ends the
// scan.
bool xpath_path_set_is_nodes(XPathEvalContext *ctx, const XPathNodeArray *set) {
  if (set == nullptr || !path_rules_apply(ctx)) return true;
  for (uint64_t i = 0; i < set->count; ++i)
    if (!xpath_item_is_marker(set->items[i]) && !xpath_item_is_node(set->items[i])) return refuse(ctx);
  return true;
}

bool xpath_path_value_is_nodes(XPathEvalContext *ctx, const QuorvelXPathResult *value) {
  if (value == nullptr || !path_rules_apply(ctx)) return true;
  // Under the later rules a number on the left, as in `5/a`, is refused here before nodes is read.
  if (value->kind != QUORVEL_XPATH_NODESET) return refuse(ctx);
  return xpath_path_set_is_nodes(ctx, value->value.nodes);
}
