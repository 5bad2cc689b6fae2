// Carriers of non-node values and moving items between sets.
#include "xpath/values/value_carrier.h"

#include <cstring>
#include <string>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/context/language_rules.h"

namespace {

// The bytes are a temporary string holding the marked text. It is freed as soon as the node
// exists, so the node has to keep its own copy.
QuorvelNode *typed_carrier(char letter, const char *text) {
  char *bytes = xpath_carrier_typed_text(letter, text);
  if (bytes == nullptr) return nullptr;
  QuorvelNode *carrier = as_segment_node(bytes, std::strlen(bytes));
  qv::rt_free(bytes);
  return carrier;
}

}  // namespace

char *xpath_value_text(const XPathEvalContext *ctx, const QuorvelXPathResult *value) {
  // Numbers with the integer flag skip both number rules. The cast text is tried first, so
  // decimal_number_text matters only where xpath_later_rules does not hold. Without a context the
  // plain string value is used.
  if (ctx != nullptr && xpath_later_rules(ctx) && value->kind == QUORVEL_XPATH_NUMBER &&
      !value->integer_flag)
    return xpath_number_cast_text(value);
  if (ctx != nullptr && ctx->decimal_number_text && value->kind == QUORVEL_XPATH_NUMBER && !value->integer_flag)
    return xpath_number_to_decimal_string(value->value.number);
  return xpath_to_string(value);
}

QuorvelNode *xpath_value_carrier(const XPathEvalContext *, const QuorvelXPathResult *value) {
  if (value->kind == QUORVEL_XPATH_BOOLEAN) {
    std::string_view text = value->value.boolean ? kCarrierTrue : kCarrierFalse;
    return as_segment_node(text.data(), text.size());
  }
  char *lexical = nullptr;
  // A stored lexical form wins over the double because it can hold digits the double has lost, as
  // in a decimal too long for 128 bits.
  if (value->lexical != nullptr)
    lexical = qv::rt_strdup(value->lexical);
  else if (value->kind == QUORVEL_XPATH_NUMBER && !value->integer_flag)
    // The shortest digits that read back to the same double, so that the
    // item holds the whole value wherever it goes next.
    lexical = xpath_number_cast_text(value);
  else
    lexical = xpath_to_string(value);
  if (lexical == nullptr) return nullptr;
  QuorvelNode *carrier = nullptr;
  char letter = value->kind == QUORVEL_XPATH_NUMBER ? xq_number_mark(value->type_name)
                                                    : xq_atomic_family_mark(value->type_name);
  // A zero letter means the type has no mark of its own, so the text becomes a plain item.
  if (letter != 0)
    carrier = typed_carrier(letter, lexical);
  else
    carrier = xpath_carrier_plain_new(lexical);
  qv::rt_free(lexical);
  xq_carrier_keep_type(carrier, value->type_name);
  return carrier;
}

bool xpath_nodeset_add_item_copy(XPathNodeArray *to, QuorvelNode *item) {
  // A marker counts as success although nothing is added, so callers cannot take true to mean that
  // `to` grew.
  if (xpath_item_is_marker(item)) return true;
  // Pseudo-nodes are always copied, so that `to` owns every one of a kind
  // or none.
  if (!xpath_is_pseudo_node(item)) return xpath_nodeset_add(to, item) == QUORVEL_OK;
  QuorvelNode *copy = xpath_pseudo_node_copy(item);
  if (copy == nullptr) return false;
  // Each flag covers a whole kind in the array, not one item. A borrowed pseudo-node added beside
  // the copies would therefore be treated as owned too.
  if (item->kind == QUORVEL_NODE_ATTRIBUTE) to->owns_attributes = 1;
  if (item->kind == QUORVEL_NODE_NAMESPACE) to->owns_namespaces = 1;
  if (item->kind == QUORVEL_NODE_ITEM) to->owns_carriers = 1;
  if (xpath_nodeset_add(to, copy) == QUORVEL_OK) return true;
  // The array did not take the copy, so nothing else would free it.
  xpath_nodeset_dispose_node(copy);
  return false;
}

// Takes over `nodes` even on failure, and passes NULL through, so a constructor's result can be
// handed in unchecked, as xpath_single_carrier_result does.
QuorvelXPathResult *xpath_nodeset_result(XPathNodeArray *nodes) {
  if (nodes == nullptr) return nullptr;
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_NODESET);
  if (result == nullptr) {
    xpath_nodeset_free(nodes);
    return nullptr;
  }
  result->value.nodes = nodes;
  return result;
}

QuorvelXPathResult *xpath_empty_sequence() {
  XPathNodeArray *nodes = xpath_nodeset_new();
  if (nodes != nullptr) nodes->sequence = 1;
  return xpath_nodeset_result(nodes);
}

XPathNodeArray *xpath_single_carrier_set(const char *bytes, size_t length) {
  return xpath_carrier_sequence(as_segment_node(bytes, length));
}

XPathNodeArray *xpath_carrier_sequence(QuorvelNode *carrier) {
  XPathNodeArray *nodes = carrier != nullptr ? xpath_nodeset_new() : nullptr;
  // When the add fails the array does not hold the carrier, so the two are released separately.
  // The ownership flag is set only once the carrier is inside.
  if (nodes == nullptr || xpath_nodeset_add(nodes, carrier) != QUORVEL_OK) {
    xpath_nodeset_dispose_node(carrier);
    xpath_nodeset_free(nodes);
    return nullptr;
  }
  nodes->owns_carriers = 1;
  nodes->sequence = 1;
  return nodes;
}

// The returned text is borrowed from the item and starts at the carrier mark, not at the value. It
// must not be used after the result is freed.
const char *xpath_sole_carrier_text(const QuorvelXPathResult *value) {
  if (value == nullptr || value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr ||
      value->value.nodes->count != 1)
    return nullptr;
  const QuorvelNode *item = value->value.nodes->items[0];
  if (xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return nullptr;
  return as_carrier(item)->text;
}

QuorvelXPathResult *xpath_single_carrier_result(const char *bytes, size_t length) {
  return xpath_nodeset_result(xpath_single_carrier_set(bytes, length));
}

XPathNodeArray *xpath_result_take_items(const XPathEvalContext *ctx, QuorvelXPathResult *value) {
  if (value == nullptr) return nullptr;
  XPathNodeArray *nodes = nullptr;
  if (value->kind == QUORVEL_XPATH_NODESET) {
    nodes = value->value.nodes;
    // Detaching the array keeps xpath_result_free below from freeing the items that are being
    // handed to the caller.
    value->value.nodes = nullptr;
    if (nodes == nullptr) nodes = xpath_nodeset_new();
  } else if ((nodes = xpath_nodeset_new()) != nullptr) {
    nodes->sequence = 1;
    nodes->owns_carriers = 1;
    // The carrier is built from the value, so this has to come before the value is freed.
    QuorvelNode *carrier = xpath_value_carrier(ctx, value);
    if (carrier == nullptr || xpath_nodeset_add(nodes, carrier) != QUORVEL_OK) {
      xpath_nodeset_dispose_node(carrier);
      xpath_nodeset_free(nodes);
      nodes = nullptr;
    }
  }
  // Reached on failure as well: once a non-NULL value is passed in, the caller must not touch it
  // again, whatever is returned.
  xpath_result_free(value);
  return nodes;
}
