// The values without an effective boolean value.
#include "xpath/values/effective_boolean.h"

#include <cstring>

#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/context/language_rules.h"

namespace {

// Whether a carrier letter is of a type with an effective boolean value.
bool letter_has_ebv(const char *text) {
  // Letter 0 stands for plain text without a carrier prefix. The text of a function item can also
  // read as kCarrierFloat, hence the extra check in that case.
  switch (carrier_letter(text)) {
    case 0:
    case kCarrierAnyUri:
    case kCarrierBoolean:
    case kCarrierNumber:
    case kCarrierDecimal:
    case kCarrierDouble:
    case kCarrierUntypedAtomic: return true;
    case kCarrierFloat: return !carrier_is_function(text);
    default: return false;
  }
}

bool refused(const QuorvelXPathResult *value) {
  switch (value->kind) {
    case QUORVEL_XPATH_BOOLEAN:
    case QUORVEL_XPATH_NUMBER: return false;
    case QUORVEL_XPATH_STRING: {
      // A string without a type name is judged by its own carrier prefix, one with a name by the
      // family of that type; family 0 is accepted.
      if (value->type_name == nullptr) return !letter_has_ebv(value->value.string);
      char family = xq_atomic_family_mark(value->type_name);
      return family != 0 && family != kCarrierUntypedAtomic && family != kCarrierAnyUri;
    }
    case QUORVEL_XPATH_NODESET: break;
    default: return true;
  }
  const XPathNodeArray *nodes = value->value.nodes;
  if (nodes == nullptr || nodes->count == 0) return false;
  const QuorvelNode *first = nodes->items[0];
  // A leading node or marker settles the matter, whatever follows it.
  if (xpath_item_is_marker(first) || xpath_item_is_node(first)) return false;
  // Two or more items are refused even when the first is a boolean; the carrier text is read just
  // for a single item.
  return nodes->count > 1 || !letter_has_ebv(as_carrier(first)->text);
}

}  // namespace

bool xpath_ebv_refused(XPathEvalContext *ctx, const QuorvelXPathResult *value, const char *where) {
  if (!xpath_later_rules(ctx) || !refused(value)) return false;
  xpath_context_error(ctx, "FORG0006: %s needs an effective boolean value: none, a node first, or one boolean, "
                           "string, untyped or numeric value", where);
  // Nine bytes copy the eight characters of the code and its terminator.
  std::memcpy(ctx->error_code, "FORG0006", 9);
  return true;
}
