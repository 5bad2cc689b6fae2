// The function conversion rules for a numeric parameter.
#include "xpath/values/numeric_argument.h"

#include <cstring>
#include <string_view>

#include "xpath/values/atomic_types.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

namespace {

constexpr std::string_view kUntypedAtomic = "xs:untypedAtomic";

// True for an atomic type name that converts to a number: the numeric
// types (xs:decimal and the integer types derived from it) and
// xs:untypedAtomic.
bool numeric_or_untyped(std::string_view type) {
  return type == kUntypedAtomic || type == "xs:double" || type == "xs:float" || xpath_atomic_derives(type, "xs:decimal");
}

// True for a single item that converts: a node, or a number or untyped
// carrier; an array, a map or a function item is left to the function.
bool item_converts(const QuorvelNode *item) {
  if (xpath_item_is_marker(item) || xpath_item_is_node(item)) return true;
  const char *text = as_carrier(item)->text;
  if (carrier_is_function(text) || xpath_carrier_is_map(text)) return true;
  const char letter = carrier_letter(text);
  return letter == kCarrierUntypedAtomic || carrier_letter_is_numeric(letter);
}

bool refuse(XPathEvalContext *ctx, const char *function, const char *what) {
  xpath_context_error(ctx, "XPTY0004: %s() takes a number, not %s", function, what);
  std::memcpy(ctx->error_code, "XPTY0004", 9);
  return false;
}

}  // namespace

bool xpath_check_numeric_argument(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *function) {
  if (!xpath_typed_rules(ctx)) return true;
  switch (value->kind) {
    case QUORVEL_XPATH_NUMBER:
      return true;
    case QUORVEL_XPATH_BOOLEAN:
      return refuse(ctx, function, "an xs:boolean");
    case QUORVEL_XPATH_STRING:
      if (value->type_name != nullptr && numeric_or_untyped(value->type_name)) return true;
      return refuse(ctx, function, "a string");
    case QUORVEL_XPATH_NODESET: {
      const XPathNodeArray *items = value->value.nodes;
      const size_t count = items != nullptr ? items->count : 0;
      if (count == 0) return true;
      if (count > 1) return refuse(ctx, function, "a sequence of more than one item");
      const QuorvelNode *item = items->items[0];
      if (item_converts(item)) return true;
      const char *text = as_carrier(item)->text;
      if (xpath_carrier_is_sequence(text)) return refuse(ctx, function, "a sequence of more than one item");
      if (carrier_letter_is_string(carrier_letter(text))) return refuse(ctx, function, "a string");
      return refuse(ctx, function, "a value of a non-numeric type");
    }
    default:
      return true;
  }
}
