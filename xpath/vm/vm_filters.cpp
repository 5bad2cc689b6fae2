// The machine's predicate filters: stable compaction in place of the items
// that carry an attribute, carry it with a value, stand at a position, or
// with a child of a name that compares with a number.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/element.h"
#include "core/tree/element_navigation.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/context/language_rules.h"
#include "xpath/context/operators.h"
#include "xpath/eval/tree_cursor.h"
#include "xpath/vm/vm_internal.h"

namespace {

QuorvelElement *as_element(QuorvelNode *node) {
  return node->kind == QUORVEL_NODE_ELEMENT ? reinterpret_cast<QuorvelElement *>(node) : nullptr;
}

// Frees a dropped item when the set owns items of its kind.
void drop(XPathNodeArray *set, QuorvelNode *item) {
  if ((item->kind == QUORVEL_NODE_ATTRIBUTE && set->owns_attributes) ||
      (item->kind == QUORVEL_NODE_NAMESPACE && set->owns_namespaces) ||
      (item->kind == QUORVEL_NODE_ITEM && set->owns_carriers))
    xpath_nodeset_dispose_node(item);
}

template <typename Keep>
void compact(XPathNodeArray *set, Keep keep) {
  uint64_t kept = 0;
  for (uint64_t i = 0; i < set->count; ++i)
    if (keep(set->items[i]))
      set->items[kept++] = set->items[i];
    else
      drop(set, set->items[i]);
  set->count = kept;
}

}  // namespace

QuorvelAttribute *vm_find_attribute(QuorvelElement *element, const char *name, size_t length) {
  return attribute_find_full_name(element, name, length);
}

bool vm_has_attribute(QuorvelElement *element, const char *name, size_t length, const char *value) {
  QuorvelAttribute *attribute = vm_find_attribute(element, name, length);
  if (attribute == nullptr) return false;
  if (value == nullptr) return true;
  return std::strcmp(attribute_value_in(attribute, element), value) == 0;
}

void vm_filter_has_attr(XPathNodeArray *set, const char *name) {
  size_t length = std::strlen(name);
  compact(set, [&](QuorvelNode *item) {
    QuorvelElement *element = as_element(item);
    return element != nullptr && vm_has_attribute(element, name, length, nullptr);
  });
}

void vm_filter_attr_eq(XPathNodeArray *set, const char *name, const char *value) {
  size_t length = std::strlen(name);
  compact(set, [&](QuorvelNode *item) {
    QuorvelElement *element = as_element(item);
    return element != nullptr && vm_has_attribute(element, name, length, value);
  });
}

void vm_filter_nth(XPathNodeArray *set, uint64_t n) {
  uint64_t position = 0;
  compact(set, [&](QuorvelNode *) { return ++position == n; });
}

bool vm_filter_child_compare(XPathEvalContext *ctx, XPathNodeArray *set, uint8_t code, const char *child,
                             double number) {
  // `[c op N]` holds when some child c compares; `[number(c) op N]` (the
  // first-child bit) reads the first child c only, NaN without one.
  bool first_only = (code & kChildCompareFirstOnly) != 0;
  auto op = static_cast<XPathOperatorKind>(code & ~kChildCompareFirstOnly);
  auto holds = [&](double value) {
    switch (op) {
      case XPATH_OP_EQ: return value == number;
      case XPATH_OP_NE: return value != number;
      case XPATH_OP_LT: return value < number;
      case XPATH_OP_LE: return value <= number;
      case XPATH_OP_GT: return value > number;
      case XPATH_OP_GE: return value >= number;
      default: return false;
    }
  };
  VmNameTest test = vm_name_test(ctx, child, false);
  // From XPath 2.0 on a child is read as xs:double reads it ("INF",
  // "1e2"), and one that is no xs:double fails `c op N` (FORG0001): where
  // the XPath 1.0 reading gives NaN, the machine stops and the tree-walker
  // decides.
  const bool typed = xpath_typed_rules(ctx);
  bool ok = true;
  compact(set, [&](QuorvelNode *item) {
    QuorvelElement *element = as_element(item);
    if (element == nullptr || !ok) return false;
    bool seen = false;
    for (QuorvelElement *c = element_first_child_element(element); c != nullptr; c = element_next_element(c)) {
      if (!vm_name_passes(test, &c->header)) continue;
      seen = true;
      bool no_memory = false;
      double value = xpath_item_number(&c->header, true, &no_memory);
      if (no_memory || (typed && std::isnan(value))) {
        ok = false;
        return false;
      }
      if (holds(value)) return true;
      if (first_only) return false;
    }
    return first_only && !seen && holds(std::numeric_limits<double>::quiet_NaN());
  });
  return ok;
}
