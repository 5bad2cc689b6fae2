// The range `a to b`: every integer between the bounds, each as a number
// carrier, in a sequence that owns them. A range is held whole or fails
// with a message; it is never cut short. Under the typed rules each bound
// is one xs:integer (an untyped value cast to one) or the empty sequence
// (XPath 3.1 §3.3.1); otherwise the bounds are numbers, truncated.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/context/language_rules.h"
#include "xpath/eval/array_atomize.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/numeric_promotion.h"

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

// Bounds and items are exact integers of up to 38 digits.
using RangeInteger = __int128;

QuorvelNode *number_carrier(RangeInteger value) {
  char text[52] = {'\x03', 'N'};
  if (value >= INT64_MIN && value <= INT64_MAX) {
    const char *end = std::to_chars(text + 2, text + sizeof text, static_cast<int64_t>(value)).ptr;
    return as_segment_node(text, static_cast<size_t>(end - text));
  }
  XPathDecimal digits;
  digits.negative = value < 0;
  digits.coefficient = value < 0 ? static_cast<unsigned __int128>(-value) : static_cast<unsigned __int128>(value);
  const size_t length = xpath_decimal_format(digits, text + 2);
  return as_segment_node(text, length + 2);
}

enum class Bound { kValue, kEmpty, kError };

Bound refuse_bound(XPathEvalContext *ctx, const char *code, const char *message) {
  xpath_context_error(ctx, "%s: %s", code, message);
  std::memcpy(ctx->error_code, code, 9);
  return Bound::kError;
}

// An exact integer as a bound; FOAR0002 beyond the exact range.
Bound exact_bound(XPathEvalContext *ctx, const XPathDecimal &value, RangeInteger *out) {
  if (value.scale != 0 || value.coefficient >> 126 != 0)
    return refuse_bound(ctx, "FOAR0002", "a bound of the range is beyond the integer range");
  const auto magnitude = static_cast<RangeInteger>(value.coefficient);
  *out = value.negative ? -magnitude : magnitude;
  return Bound::kValue;
}

// An untyped bound cast to xs:integer: FORG0001 when its text is none.
Bound untyped_bound(XPathEvalContext *ctx, const char *text, RangeInteger *out) {
  XPathDecimal value;
  if (text == nullptr || std::strchr(text, '.') != nullptr || !xpath_decimal_parse(text, &value))
    return refuse_bound(ctx, "FORG0001", "a bound of the range does not cast to xs:integer");
  return exact_bound(ctx, value, out);
}

// One bound under the typed rules.
Bound typed_bound(XPathEvalContext *ctx, const QuorvelXPathResult *value, RangeInteger *out) {
  if (value->kind == QUORVEL_XPATH_NODESET) {
    const uint64_t count = value->value.nodes != nullptr ? value->value.nodes->count : 0;
    if (count == 0) return Bound::kEmpty;
    if (count > 1) return refuse_bound(ctx, "XPTY0004", "a bound of the range is more than one item");
    const QuorvelNode *item = value->value.nodes->items[0];
    const bool untyped = !xpath_item_is_marker(item) && (item->kind != QUORVEL_NODE_ITEM ||
                                                         carrier_letter(as_carrier(item)->text) == kCarrierUntypedAtomic);
    if (untyped) {
      char *text = get_node_text(item);
      const Bound bound = untyped_bound(ctx, text, out);
      qv::rt_free(text);
      return bound;
    }
  } else if (value->kind == QUORVEL_XPATH_STRING && value->type_name != nullptr &&
             std::strcmp(value->type_name, "xs:untypedAtomic") == 0) {
    return untyped_bound(ctx, value->value.string, out);
  }
  XPathDecimal exact;
  const XPathNumericType type = xpath_numeric_type(value, &exact);
  // An integer literal beyond the exact range is held as a double
  // without a type name.
  if (type == XPathNumericType::kDouble && value->kind == QUORVEL_XPATH_NUMBER && value->type_name == nullptr &&
      std::isfinite(value->value.number) && std::trunc(value->value.number) == value->value.number)
    return refuse_bound(ctx, "FOAR0002", "a bound of the range is beyond the integer range");
  if (type != XPathNumericType::kInteger)
    return refuse_bound(ctx, "XPTY0004", "a bound of the range is not an xs:integer");
  return exact_bound(ctx, exact, out);
}

// The bounds by the rules in force; false with the error set.
bool read_bounds(XPathEvalContext *ctx, const QuorvelXPathResult *left, const QuorvelXPathResult *right,
                 RangeInteger *first, RangeInteger *last, bool *empty) {
  *empty = true;
  if (!xpath_typed_rules(ctx)) {
    const double from = xpath_to_number(left), to = xpath_to_number(right);
    if (std::isnan(from) || std::isnan(to)) return true;
    *first = bound(from);
    *last = bound(to);
    *empty = false;
    return true;
  }
  const Bound a = typed_bound(ctx, left, first);
  if (a == Bound::kError) return false;
  const Bound b = typed_bound(ctx, right, last);
  if (b == Bound::kError) return false;
  *empty = a == Bound::kEmpty || b == Bound::kEmpty;
  return true;
}

// The bounds of the evaluated operands (taken over); false with the error
// set.
bool operand_bounds(XPathEvalContext *ctx, QuorvelXPathResult *left, QuorvelXPathResult *right, RangeInteger *first,
                    RangeInteger *last, bool *empty) {
  if (!xpath_atomize_comparison_operand(ctx, &left) || !xpath_atomize_comparison_operand(ctx, &right)) {
    xpath_result_free(left);
    xpath_result_free(right);
    return false;
  }
  const bool read = read_bounds(ctx, left, right, first, last, empty);
  xpath_result_free(left);
  xpath_result_free(right);
  return read;
}

}  // namespace

bool xpath_is_range(const XPathAstNode *node) {
  return node != nullptr && node->kind == XPATH_AST_OPERATOR && ast_operator(node) == XPATH_OP_RANGE &&
         node->child_count == 2;
}

QuorvelXPathResult *xpath_range_count(XPathEvalContext *ctx, const XPathAstNode *range) {
  QuorvelXPathResult *left = evaluate_expr(ctx, range->children[0]);
  if (left == nullptr) return nullptr;
  QuorvelXPathResult *right = evaluate_expr(ctx, range->children[1]);
  if (right == nullptr) {
    xpath_result_free(left);
    return nullptr;
  }
  RangeInteger first = 0, last = 0;
  bool empty = true;
  if (!operand_bounds(ctx, left, right, &first, &last, &empty)) return nullptr;
  const RangeInteger span = !empty && first <= last ? last - first + 1 : 0;
  return xpath_number_result(static_cast<double>(span));
}

bool xpath_range_comparison(XPathEvalContext *ctx, const XPathAstNode *node, QuorvelXPathResult **answer) {
  if (!xpath_typed_rules(ctx) || node->value_comparison || node->child_count != 2) return false;
  const XPathOperatorKind code = ast_operator(node);
  if (code < XPATH_OP_EQ || code > XPATH_OP_GE) return false;
  const bool range_right = xpath_is_range(node->children[1]);
  if (range_right == xpath_is_range(node->children[0])) return false;
  // The value, when it is one exact xs:integer; anything else runs as usual.
  QuorvelXPathResult *value = evaluate_expr(ctx, node->children[range_right ? 0 : 1]);
  XPathDecimal exact;
  const bool integer = value != nullptr && xpath_numeric_type(value, &exact) == XPathNumericType::kInteger &&
                       exact.scale == 0 &&
                       exact.coefficient >> 126 == 0;
  xpath_result_free(value);
  if (!integer) return false;
  const auto magnitude = static_cast<RangeInteger>(exact.coefficient);
  const RangeInteger x = exact.negative ? -magnitude : magnitude;
  *answer = nullptr;
  const XPathAstNode *range = node->children[range_right ? 1 : 0];
  QuorvelXPathResult *low = evaluate_expr(ctx, range->children[0]);
  QuorvelXPathResult *high = low != nullptr ? evaluate_expr(ctx, range->children[1]) : nullptr;
  if (high == nullptr) {
    xpath_result_free(low);
    return true;
  }
  RangeInteger first = 0, last = 0;
  bool empty = true;
  if (!operand_bounds(ctx, low, high, &first, &last, &empty)) return true;
  bool holds = false;
  if (!empty && first <= last) {
    // Some item i of the range with `x op i` (range on the right) or
    // `i op x` (range on the left).
    const bool less = range_right ? x < last : first < x;      // x < i, or i < x
    const bool greater = range_right ? x > first : last > x;   // x > i, or i > x
    switch (code) {
      case XPATH_OP_EQ: holds = first <= x && x <= last; break;
      case XPATH_OP_NE: holds = first != last || x != first; break;
      case XPATH_OP_LT: holds = less; break;
      case XPATH_OP_LE: holds = less || (first <= x && x <= last); break;
      case XPATH_OP_GT: holds = greater; break;
      default: holds = greater || (first <= x && x <= last); break;
    }
  }
  *answer = xpath_boolean_result(holds);
  return true;
}

QuorvelXPathResult *operator_range(XPathEvalContext *ctx, QuorvelXPathResult *left, QuorvelXPathResult *right) {
  RangeInteger first = 0, last = 0;
  bool empty = true;
  if (!operand_bounds(ctx, left, right, &first, &last, &empty)) return nullptr;
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_NODESET);
  if (result == nullptr) return nullptr;
  const RangeInteger span = !empty && first <= last ? last - first + 1 : 0;
  if (span > static_cast<RangeInteger>(kMaxRangeItems)) {
    char items_text[48];
    XPathDecimal items_count;
    items_count.coefficient = static_cast<unsigned __int128>(span);
    items_text[xpath_decimal_format(items_count, items_text)] = '\0';
    xpath_context_error(ctx, "Range of %s items exceeds the limit of %llu items", items_text,
                        static_cast<unsigned long long>(kMaxRangeItems));
    xpath_result_free(result);
    return nullptr;
  }
  const auto count = static_cast<uint64_t>(span);
  XPathNodeArray *items = count > 0 ? xpath_nodeset_new_with_capacity(count) : xpath_nodeset_new();
  result->value.nodes = items;
  if (items == nullptr) {
    xpath_result_free(result);
    return nullptr;
  }
  items->owns_carriers = 1;
  items->sequence = 1;
  for (uint64_t i = 0; i < count; ++i) {
    QuorvelNode *carrier = number_carrier(first + static_cast<RangeInteger>(i));
    if (carrier == nullptr || xpath_nodeset_add(items, carrier) != QUORVEL_OK) {
      xpath_nodeset_dispose_node(carrier);
      xpath_result_free(result);
      return nullptr;
    }
  }
  return result;
}
