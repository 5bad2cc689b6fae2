// The effective boolean value of XPath 2.0 and later (effective_boolean.h).
#include "xpath/effective_boolean.h"

#include <string_view>

#include "xpath/carrier_fields.h"
#include "xpath/carrier_format.h"
#include "xpath/carrier_text.h"
#include "xpath/node_array.h"
#include "xpath/number_text.h"
#include "xpath/pseudo_node.h"
#include "xpath/result.h"

namespace {

// Reduces an evaluation result to true, false or no value by switching on its kind. Booleans and
// numbers are decided directly, and strings by their schema type name. A node set is judged by its
// first item, and a lone atomic item goes on to carrier_truth, which reads the type letter of its
// text. Numbers held as text and native numbers meet in the same test, under which zero and NaN
// are false.
bool numeric_truth(double v) { return v != 0 && v == v; }

bool numeric_text_truth(const char *text) {
  size_t used = 0;
  return numeric_truth(xpath_read_double(text, &used));
}

// Types whose values take the effective boolean value of a string.
bool string_like(const char *type_name) {
  // A string result without a type name counts as a plain string. This also keeps a null name from
  // reaching numeric_type, whose string_view parameter could not be built from one.
  if (type_name == nullptr) return true;
  std::string_view t(type_name);
  for (std::string_view name : {"xs:string", "xs:anyURI", "xs:untypedAtomic", "xs:normalizedString", "xs:token",
                                "xs:language", "xs:NMTOKEN", "xs:Name", "xs:NCName", "xs:ID", "xs:IDREF",
                                "xs:ENTITY"})
    if (t == name) return true;
  return false;
}

bool numeric_type(std::string_view t) {
  for (std::string_view name : {"xs:decimal", "xs:float", "xs:double", "xs:integer", "xs:long", "xs:int", "xs:short",
                                "xs:byte", "xs:nonNegativeInteger", "xs:positiveInteger", "xs:nonPositiveInteger",
                                "xs:negativeInteger", "xs:unsignedLong", "xs:unsignedInt", "xs:unsignedShort",
                                "xs:unsignedByte"})
    if (t == name) return true;
  return false;
}

// The effective boolean value of a single item carrier: 0 or 1, -1 when it
// has none.
int carrier_truth(const char *text) {
  // Maps, arrays and functions are ruled out before the letter is read, so the switch deals with
  // the remaining carriers only.
  if (xpath_carrier_is_map(text) || xpath_carrier_is_array(text) || carrier_is_function(text)) return -1;
  const char *value = carrier_text_value(text);
  switch (carrier_letter(text)) {
    case 0:
    // Only emptiness counts for text: "0" and "false" are both true here, while the same "0" under
    // a numeric letter is false.
    case kCarrierUntypedAtomic: return value[0] != '\0';
    case kCarrierBoolean: return value[0] == 't';
    case kCarrierNumber:
    case kCarrierDecimal:
    case kCarrierFloat:
    case kCarrierDouble: return numeric_text_truth(value);
    case kCarrierNodeRef:
    case kCarrierAttribute: return 1;
    default: return -1;
  }
}

}  // namespace

int xpath_effective_boolean(const QuorvelXPathResult *r) {
  switch (r->kind) {
    case QUORVEL_XPATH_BOOLEAN: return r->value.boolean != 0;
    case QUORVEL_XPATH_NUMBER: return numeric_truth(r->value.number);
    case QUORVEL_XPATH_STRING: {
      const char *text = r->value.string != nullptr ? r->value.string : "";
      if (string_like(r->type_name)) return text[0] != '\0';
      if (numeric_type(r->type_name)) return numeric_text_truth(text);
      // The lexical forms of a true xs:boolean are "true" and "1", so the first character decides.
      if (std::string_view(r->type_name) == "xs:boolean") return text[0] == 't' || text[0] == '1';
      return -1;
    }
    case QUORVEL_XPATH_NODESET: {
      uint64_t count = r->value.nodes != nullptr ? r->value.nodes->count : 0;
      if (count == 0) return 0;
      const QuorvelNode *first = r->value.nodes->items[0];
      // The marker test must come first, since kind is read only from items that are not markers.
      // Any real node in first place makes the whole sequence true, whatever follows it.
      if (xpath_item_is_marker(first) || first->kind != QUORVEL_NODE_ITEM) return 1;
      const char *text = reinterpret_cast<const XPathItemCarrier *>(first)->text;
      char letter = carrier_letter(text);
      if (letter == kCarrierNodeRef || letter == kCarrierAttribute) return 1;
      // A lone atomic item has its own truth; two or more starting with an atomic one, such as (1,
      // 2), have none.
      return count == 1 ? carrier_truth(text ? text : "") : -1;
    }
    default: return 0;
  }
}
