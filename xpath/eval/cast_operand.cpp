// The operand of a cast or constructor function: atomization (XPath 3.1
// §2.4.2) of the value, arrays flattened into their members by the shared
// walk, then told apart as none, one and several items.
#include "xpath/eval/cast_operand.h"

#include <cstring>

#include "xpath/eval/array_atomize.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/value_carrier.h"

namespace {

// Builds a new one-item sequence around the item and goes through the copying add, since the
// caller may free the list the item came from straight afterwards. NULL when the set or the copy
// cannot be made.
QuorvelXPathResult *item_result(QuorvelNode *item) {
  XPathNodeArray *nodes = xpath_nodeset_new();
  if (nodes != nullptr) nodes->sequence = 1;
  if (nodes != nullptr && xpath_nodeset_add_item_copy(nodes, item)) return xpath_nodeset_result(nodes);
  xpath_nodeset_free(nodes);
  return nullptr;
}

}  // namespace

CastOperand xpath_cast_operand(XPathEvalContext *ctx, const QuorvelXPathResult *value) {
  CastOperand operand;
  if (value->kind != QUORVEL_XPATH_NODESET) {
    // A value that is not a node set is borrowed, so it must outlive the operand; `held` stays
    // NULL.
    operand.count = CastOperandCount::One;
    operand.item = value;
    return operand;
  }
  QuorvelXPathResult *flat = nullptr;
  if (!xpath_atomized_arrays(ctx, value, &flat)) return operand;
  const QuorvelXPathResult *atoms = flat != nullptr ? flat : value;
  const XPathNodeArray *nodes = atoms->value.nodes;
  size_t count = 0;
  QuorvelNode *sole = nullptr;
  // Stops at the second real item, since more would not change the outcome. Markers are not
  // counted: a marker followed by two items takes count from 0 to 1 to 2, which gives Many.
  for (uint64_t i = 0; nodes != nullptr && i < nodes->count && count <= 1; ++i) {
    if (xpath_item_is_marker(nodes->items[i])) continue;
    if (++count == 1) sole = nodes->items[i];
  }
  if (count != 1) {
    xpath_result_free(flat);
    operand.count = count == 0 ? CastOperandCount::Empty : CastOperandCount::Many;
    return operand;
  }
  // Sets `item` to a result with exactly one entry. A set that already has one is borrowed, or
  // kept in `held` if flattening made it; otherwise markers sit beside the item and a fresh set is
  // built from it alone.
  if (nodes->count == 1 && flat == nullptr) {
    operand.item = value;
  } else if (nodes->count == 1) {
    operand.held = flat;
  } else {
    operand.held = item_result(sole);
    xpath_result_free(flat);
  }
  if (operand.held != nullptr) operand.item = operand.held;
  // If the fresh set could not be built, `item` is still NULL and count keeps its initial Failed.
  if (operand.item != nullptr) operand.count = CastOperandCount::One;
  return operand;
}

// Frees only what the operand owns. `item` is cleared too because it may point at `held`.
void cast_operand_release(CastOperand *operand) {
  xpath_result_free(operand->held);
  operand->held = nullptr;
  operand->item = nullptr;
}

QuorvelXPathResult *xpath_cast_operand_other(XPathEvalContext *ctx, const CastOperand &operand, const char *what) {
  if (operand.count == CastOperandCount::Empty) return xpath_empty_sequence();
  if (operand.count == CastOperandCount::Many) {
    xpath_context_error(ctx, "XPTY0004: %s is given more than one item", what);
    std::memcpy(ctx->error_code, "XPTY0004", 9);
  }
  return nullptr;
}
