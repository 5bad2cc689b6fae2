// The cardinality rule of sort and merge key values.
#include "xslt/run/key_value_count.h"

#include "xpath/values/node_array.h"
#include "xslt/model/engine.h"

namespace {

// The items of a value; markers in a sequence are no items.
size_t item_count(const QuorvelXPathResult *value) {
  if (value == nullptr) return 0;
  if (value->kind != QUORVEL_XPATH_NODESET) return 1;
  const XPathNodeArray *nodes = value->value.nodes;
  size_t count = 0;
  for (uint64_t i = 0; nodes != nullptr && i < nodes->count && count < 2; ++i)
    if (!xpath_item_is_marker(nodes->items[i])) ++count;
  return count;
}

}  // namespace

bool xslt_key_value_single(XsltTransformState *state, const QuorvelXPathResult *value, const char *instruction_name,
                           int32_t line, bool backwards_compatible) {
  if (backwards_compatible || item_count(value) < 2) return true;
  xslt_fail(state, "XTTE1020: %s (line %d): the key value is a sequence of more than one item", instruction_name,
            static_cast<int>(line));
  return false;
}
