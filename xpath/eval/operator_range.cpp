// The range `a to b`: every integer between the truncated bounds, each as a
// number carrier, in a sequence that owns them. A range is held whole or
// fails with a message; it is never cut short.
#include <charconv>
#include <cmath>
#include <cstdint>

#include "xpath/context/operators.h"
#include "xpath/values/result.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/conversions.h"

namespace {

// More items than this fail rather than exhaust memory.
constexpr uint64_t kMaxRangeItems = uint64_t{1} << 24;

int64_t bound(double value) {
  double t = std::trunc(value);
  if (t >= 9e18) return INT64_MAX;
  if (t <= -9e18) return INT64_MIN;
  return static_cast<int64_t>(t);
}

QuorvelNode *number_carrier(int64_t value) {
  char text[24] = {'\x03', 'N'};
  auto end = std::to_chars(text + 2, text + sizeof text, value).ptr;
  return as_segment_node(text, static_cast<size_t>(end - text));
}

}  // namespace

QuorvelXPathResult *operator_range(XPathEvalContext *ctx, QuorvelXPathResult *left, QuorvelXPathResult *right) {
  double from = xpath_to_number(left), to = xpath_to_number(right);
  xpath_result_free(left);
  xpath_result_free(right);
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_NODESET);
  if (result == nullptr) return nullptr;
  uint64_t count = 0;
  int64_t first = 0;
  if (!std::isnan(from) && !std::isnan(to)) {
    first = bound(from);
    int64_t last = bound(to);
    if (first <= last) count = static_cast<uint64_t>(last) - static_cast<uint64_t>(first) + 1;
  }
  if (count > kMaxRangeItems) {
    xpath_context_error(ctx, "Range of %llu items exceeds the limit of %llu items",
                        static_cast<unsigned long long>(count), static_cast<unsigned long long>(kMaxRangeItems));
    xpath_result_free(result);
    return nullptr;
  }
  XPathNodeArray *items = count > 0 ? xpath_nodeset_new_with_capacity(count) : xpath_nodeset_new();
  result->value.nodes = items;
  if (items == nullptr) {
    xpath_result_free(result);
    return nullptr;
  }
  items->owns_carriers = 1;
  items->sequence = 1;
  for (uint64_t i = 0; i < count; ++i) {
    QuorvelNode *carrier = number_carrier(first + static_cast<int64_t>(i));
    if (carrier == nullptr || xpath_nodeset_add(items, carrier) != QUORVEL_OK) {
      xpath_nodeset_dispose_node(carrier);
      xpath_result_free(result);
      return nullptr;
    }
  }
  return result;
}
