// Arrays flattened into their members before a comparison reads them.
#include "xpath/eval/comparison_atomize.h"

#include <cstring>

#include "xpath/context/language_rules.h"
#include "xpath/eval/registry_services.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/value_carrier.h"

namespace {

// What atomization makes of one item.
enum class AtomizedAs { Itself, Members, Refused };

// Classifies an item by its carrier text; an item of another kind, or one without text, stays as
// it is. The marker test runs first, so a marker is never dereferenced for its kind.
AtomizedAs atomized_as(const QuorvelNode *item) {
  if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return AtomizedAs::Itself;
  const char *text = as_carrier(item)->text;
  if (text == nullptr) return AtomizedAs::Itself;
  if (carrier_is_function(text)) return AtomizedAs::Refused;
  if (!xpath_carrier_is_map(text)) return AtomizedAs::Itself;
  // Arrays pass the map test as well and are told apart only by their prefix, so a map carrier
  // without it is refused.
  return std::strncmp(text, kCarrierArrayPrefix.data(), kCarrierArrayPrefix.size()) == 0 ? AtomizedAs::Members
                                                                                          : AtomizedAs::Refused;
}

bool add_members(XPathEvalContext *ctx, XPathNodeArray *out, const char *array_text) {
  char **members = nullptr;
  size_t count = 0;
  if (xpath_array_members_of(array_text, &members, &count) != 1) return false;
  bool ok = true;
  // A null member is passed on as empty text, not skipped. The first failed add ends the loop, and
  // the member list is still freed.
  for (size_t i = 0; ok && i < count; ++i) ok = xpath_item_text_add(ctx, out, members[i] ? members[i] : "");
  free_items(members, count);
  return ok;
}

}  // namespace

// Works in two passes. The first only classifies, so a refused item is found before anything is
// allocated, and an operand without arrays keeps its old value. The second builds the replacement.
bool xpath_atomize_comparison_operand(XPathEvalContext *ctx, QuorvelXPathResult **operand) {
  const QuorvelXPathResult *value = *operand;
  if (!xpath_typed_rules(ctx) || value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr) return true;
  const XPathNodeArray *items = value->value.nodes;
  bool arrays = false;
  for (uint64_t i = 0; i < items->count; ++i) {
    const AtomizedAs as = atomized_as(items->items[i]);
    if (as == AtomizedAs::Refused) {
      xpath_context_error(ctx, "FOTY0013: a map or a function item has no typed value to compare");
      std::memcpy(ctx->error_code, "FOTY0013", 9);
      return false;
    }
    arrays = arrays || as == AtomizedAs::Members;
  }
  if (!arrays) return true;
  XPathNodeArray *out = xpath_nodeset_new();
  bool ok = out != nullptr;
  if (ok) {
    // The other items go in as copies, so the new set does not depend on the operand freed at the
    // end.
    out->owns_attributes = out->owns_namespaces = out->owns_carriers = 1;
    out->sequence = 1;
  }
  for (uint64_t i = 0; ok && i < items->count; ++i) {
    QuorvelNode *item = items->items[i];
    // For the items 1, an array of 2 and 3, then 4, the result holds 1, 2, 3, 4; an array with no
    // members adds nothing.
    ok = atomized_as(item) == AtomizedAs::Members ? add_members(ctx, out, as_carrier(item)->text)
                                                  : xpath_nodeset_add_item_copy(out, item);
  }
  QuorvelXPathResult *flat = ok ? xpath_result_new(QUORVEL_XPATH_NODESET) : nullptr;
  if (flat == nullptr) {
    xpath_nodeset_free(out);
    return false;
  }
  flat->value.nodes = out;
  // Freed only after the loop, which reads items and array texts out of the old value.
  xpath_result_free(*operand);
  *operand = flat;
  return true;
}
