// Value opcodes of the machine: count, sum and the name accessors.
#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/node_array.h"
#include "xpath/context/language_rules.h"
#include "xpath/context/operators.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/vm/vm_internal.h"

QuorvelXPathResult *vm_count(QuorvelXPathResult *value) {
  double count = 1;
  if (value->kind == QUORVEL_XPATH_NODESET)
    count = value->value.nodes != nullptr ? static_cast<double>(value->value.nodes->count) : 0;
  xpath_result_free(value);
  return xpath_number_result(count);
}

// The sum of the nodes' numbers. A set holding items that are not nodes
// (typed numbers, exact integers), another value, and a large integral sum
// (which the library's sum keeps as an exact integer) are left to the
// library's sum: NULL, and the tree-walker evaluates the expression. Under
// the typed rules the nodes' values are xs:untypedAtomic cast to xs:double
// (F&O 3.1 §14.4.5): the sum is an xs:double, and an empty set (whose sum is
// the integer 0) or a value that is no number (FORG0001) is left to the
// library as well.
QuorvelXPathResult *vm_sum(const XPathEvalContext *ctx, QuorvelXPathResult *value) {
  double sum = 0;
  const bool typed = xpath_typed_rules(ctx);
  bool ok = value->kind == QUORVEL_XPATH_NODESET;
  const XPathNodeArray *set = ok ? value->value.nodes : nullptr;
  if (typed && (set == nullptr || set->count == 0)) ok = false;
  for (uint64_t i = 0; set != nullptr && i < set->count && ok; ++i)
    if (xpath_item_is_marker(set->items[i]) || set->items[i]->kind == QUORVEL_NODE_ITEM) ok = false;
  for (uint64_t i = 0; set != nullptr && i < set->count && ok; ++i) {
    bool no_memory = false;
    const double number = xpath_item_number(set->items[i], true, &no_memory);
    sum += number;
    ok = !no_memory && !(typed && std::isnan(number));
  }
  if (ok && std::trunc(sum) == sum && std::fabs(sum) >= 2147483647.0) ok = false;
  xpath_result_free(value);
  QuorvelXPathResult *result = ok ? xpath_number_result(sum) : nullptr;
  if (result != nullptr && typed) result->type_name = "xs:double";
  return result;
}

QuorvelXPathResult *vm_name_of(QuorvelXPathResult *value, XPathOpcode op) {
  const char *text = "";
  if (value->kind == QUORVEL_XPATH_NODESET && value->value.nodes != nullptr && value->value.nodes->count > 0) {
    QuorvelNode *first = value->value.nodes->items[0];
    if (first->kind == QUORVEL_NODE_ELEMENT) {
      auto *element = reinterpret_cast<QuorvelElement *>(first);
      text = op == XOP_NAMESPACE_URI ? quorvel_element_get_namespace_uri(element) : quorvel_element_get_name(element);
    } else if (first->kind == QUORVEL_NODE_ATTRIBUTE) {
      XPathAttributeNode *attribute = as_attribute_node(first);
      text = op == XOP_NAMESPACE_URI ? attribute->namespace_uri : attribute->name;
      if (op == XOP_LOCAL_NAME && text != nullptr && std::strchr(text, ':') != nullptr)
        text = std::strchr(text, ':') + 1;
    } else if (first->kind == QUORVEL_NODE_PI && op != XOP_NAMESPACE_URI) {
      text = reinterpret_cast<QuorvelPiRecord *>(first)->target;  // an instruction is named by its target
    }
  }
  QuorvelXPathResult *result = xpath_string_result_take(qv::rt_strdup(text != nullptr ? text : ""));
  xpath_result_free(value);
  return result;
}
