// The value number() gives: the argument cast to xs:double, so NaN for a
// value whose type has no cast to it.
#include <cmath>
#include <cstring>

#include "core/alloc.h"
#include "xpath/carrier_format.h"
#include "xpath/carrier_text.h"
#include "xpath/node_array.h"
#include "xpath/number_text.h"
#include "xpath/pseudo_node.h"
#include "xpath/conversions.h"
#include "xpath/value_carrier.h"

namespace {

// Typed values that do not cast to xs:double: dates and times, durations,
// URIs, names and binaries (as a typed text or as a one-item carrier).
bool has_no_double_cast(const QuorvelXPathResult *r) {
  static constexpr const char *kTypes[] = {
      "xs:anyURI", "xs:QName",      "xs:NOTATION",   "xs:hexBinary", "xs:base64Binary", "xs:date",
      "xs:dateTime", "xs:dateTimeStamp", "xs:time", "xs:gYear",     "xs:gYearMonth",   "xs:gMonthDay",
      "xs:gDay",   "xs:gMonth",     "xs:duration",   "xs:dayTimeDuration", "xs:yearMonthDuration"};
  if (r->kind == QUORVEL_XPATH_STRING && r->type_name != nullptr) {
    for (const char *type : kTypes)
      if (std::strcmp(r->type_name, type) == 0) return true;
    return false;
  }
  char letter = carrier_letter(xpath_sole_carrier_text(r));
  return letter != 0 && std::strchr("ETtYJKQHXZd", letter) != nullptr;
}

// A value number() reads as text: a string or untyped value, or a node.
bool read_as_text(const QuorvelXPathResult *r) {
  if (r->kind == QUORVEL_XPATH_STRING)
    return r->type_name == nullptr || std::strcmp(r->type_name, "xs:string") == 0 ||
           std::strcmp(r->type_name, "xs:untypedAtomic") == 0;
  if (r->kind != QUORVEL_XPATH_NODESET || r->value.nodes == nullptr || r->value.nodes->count != 1) return false;
  const QuorvelNode *item = r->value.nodes->items[0];
  if (xpath_item_is_marker(item)) return false;
  if (item->kind != QUORVEL_NODE_ITEM) return true;
  char letter = carrier_letter(as_carrier(item)->text);
  return letter == 0 || letter == kCarrierUntypedAtomic;
}

}  // namespace

double xpath_number_function_value(const QuorvelXPathResult *result, bool as_double_cast) {
  if (result != nullptr && has_no_double_cast(result)) return std::nan("");
  if (result != nullptr && as_double_cast && read_as_text(result)) {
    char *text = xpath_to_string(result);
    if (text == nullptr) return std::nan("");
    double value = xpath_typed_number_text(text);
    qv::rt_free(text);
    return value;
  }
  return xpath_to_number(result);
}
