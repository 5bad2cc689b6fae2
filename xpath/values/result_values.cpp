// Result accessors for the boolean, number and string value of a result.

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/result.h"
#include "xpath/values/result_items.h"

namespace {

char *copy_or_empty(const char *text) { return qv::rt_strdup(text ? text : ""); }

// The public string of the first item of a node set.
char *first_item_string(const QuorvelXPathResult *r) {
  const QuorvelNode *item = result_item_at(r, 0);
  if (!item) return qv::rt_strdup("");
  if (item->kind == QUORVEL_NODE_DOCUMENT) {
    char *text = get_node_text(item);
    return text ? text : qv::rt_strdup("");
  }
  if (item->kind == QUORVEL_NODE_ELEMENT) {
    auto *element = reinterpret_cast<QuorvelElement *>(const_cast<QuorvelNode *>(item));
    return copy_or_empty(quorvel_element_text(element));
  }
  if (QuorvelNode *referenced = xpath_carrier_anchored_node(item)) {
    if (referenced->kind == QUORVEL_NODE_ELEMENT)
      return copy_or_empty(quorvel_element_text(reinterpret_cast<QuorvelElement *>(referenced)));
    char *text = get_node_text(referenced);
    return text ? text : qv::rt_strdup("");
  }
  return copy_or_empty(result_item_value(item));
}

}  // namespace

extern "C" {

int quorvel_xpath_result_boolean(const QuorvelXPathResult *r) { return xpath_to_boolean(r); }

double quorvel_xpath_result_number(const QuorvelXPathResult *r) {
  // Stricter than the number value inside expressions: nothing may follow
  // the number, not even white space.
  return xpath_number_value(r, false);
}

char *quorvel_xpath_result_string(const QuorvelXPathResult *r) {
  if (!r) return qv::rt_strdup("");
  switch (r->kind) {
    case QUORVEL_XPATH_NODESET:
      return first_item_string(r);
    case QUORVEL_XPATH_BOOLEAN:
      return qv::rt_strdup(r->value.boolean ? "true" : "false");
    case QUORVEL_XPATH_NUMBER:
      return xpath_number_result_text(r);
    case QUORVEL_XPATH_STRING:
      return copy_or_empty(r->value.string);
    default:
      return qv::rt_strdup("");
  }
}

}  // extern "C"
