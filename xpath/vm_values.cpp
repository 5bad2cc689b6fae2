// Value opcodes of the machine: count, sum and the name accessors.
#include <cstring>

#include "core/alloc.h"
#include "core/element.h"
#include "xpath/carrier_text.h"
#include "xpath/node_array.h"
#include "xpath/operators.h"
#include "xpath/pseudo_node.h"
#include "xpath/vm_internal.h"

QuorvelXPathResult *vm_count(QuorvelXPathResult *value) {
  double count = 1;
  if (value->kind == QUORVEL_XPATH_NODESET)
    count = value->value.nodes != nullptr ? static_cast<double>(value->value.nodes->count) : 0;
  xpath_result_free(value);
  return xpath_number_result(count);
}

// The sum of the nodes' numbers. A set holding items that are not nodes
// (typed numbers, exact integers) is left to the library's sum, which keeps
// their kinds: NULL, and the tree-walker evaluates the expression.
QuorvelXPathResult *vm_sum(QuorvelXPathResult *value) {
  double sum = 0;
  bool ok = true;
  if (value->kind == QUORVEL_XPATH_NODESET && value->value.nodes != nullptr) {
    const XPathNodeArray *set = value->value.nodes;
    for (uint64_t i = 0; i < set->count && ok; ++i)
      if (!xpath_item_is_marker(set->items[i]) && set->items[i]->kind == QUORVEL_NODE_ITEM) ok = false;
    for (uint64_t i = 0; i < set->count && ok; ++i) {
      char *text = get_node_text(set->items[i]);
      if (text == nullptr) {
        ok = false;
        break;
      }
      sum += xpath_leading_number(text);
      qv::rt_free(text);
    }
  }
  xpath_result_free(value);
  return ok ? xpath_number_result(sum) : nullptr;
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
    }
  }
  QuorvelXPathResult *result = xpath_string_result_take(qv::rt_strdup(text != nullptr ? text : ""));
  xpath_result_free(value);
  return result;
}
