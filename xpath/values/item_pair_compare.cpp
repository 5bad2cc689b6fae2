// General comparisons of sequences that hold typed atomic items, pair by
// pair.
#include "xpath/context/operators.h"
#include "xpath/values/wide_exact_numbers.h"
#include "xpath/values/item_pair_compare.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/values/atomic_types.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/cast_lexical.h"
#include "xpath/values/conversions.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/front/text_scan.h"
#include "xpath/values/text_compare.h"
#include "xpath/values/typed_compare.h"
#include "xpath/values/value_carrier.h"

namespace {

// How a general comparison reads an item.
enum class ItemClass {
  kUntyped,  // a node's string value, an xs:untypedAtomic item
  kString,   // xs:string and its subtypes, xs:anyURI
  kNumber,
  kBoolean,
  kTyped,    // dates, times, durations, binaries, QNames
  kOther,    // maps, arrays, functions, node references, markers
};

ItemClass class_of(const QuorvelNode *item) {
  if (xpath_item_is_marker(item)) return ItemClass::kOther;
  if (item->kind != QUORVEL_NODE_ITEM) return ItemClass::kUntyped;
  const char *text = as_carrier(item)->text;
  if (text == nullptr || carrier_is_function(text)) return ItemClass::kOther;
  const char letter = carrier_letter(text);
  if (letter == kCarrierUntypedAtomic || letter == kCarrierAttribute) return ItemClass::kUntyped;
  if (carrier_letter_is_string(letter)) return ItemClass::kString;
  if (carrier_letter_is_numeric(letter)) return ItemClass::kNumber;
  if (letter == kCarrierBoolean) return ItemClass::kBoolean;
  if (letter == kCarrierMap || letter == kCarrierSequence || letter == kCarrierNodeRef) return ItemClass::kOther;
  if (letter == kCarrierDate && text[2] == '\0') return ItemClass::kOther;  // the empty sequence
  return xq_carrier_type_name(text) != nullptr ? ItemClass::kTyped : ItemClass::kOther;
}

const char *class_name(ItemClass c) {
  switch (c) {
    case ItemClass::kUntyped: return "an untyped value";
    case ItemClass::kString: return "a string";
    case ItemClass::kNumber: return "a number";
    case ItemClass::kBoolean: return "a boolean";
    default: return "a typed value";
  }
}

int fail(XPathEvalContext *ctx, const char *code, const char *message, const char *detail) {
  xpath_context_error(ctx, "%s: %s%.200s", code, message, detail);
  std::memcpy(ctx->error_code, code, 9);
  return -1;
}

// One item seen as a sequence of one, for the value comparison.
struct OneItem {
  explicit OneItem(const QuorvelNode *item) : slot(const_cast<QuorvelNode *>(item)) {
    array.items = &slot;
    array.count = 1;
    array.capacity = 1;
    array.sequence = 1;
    result.kind = QUORVEL_XPATH_NODESET;
    result.value.nodes = &array;
  }
  OneItem(const OneItem &) = delete;
  OneItem &operator=(const OneItem &) = delete;

  QuorvelNode *slot;
  XPathNodeArray array{};
  QuorvelXPathResult result{};
};

int typed_pair(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelNode *a, const QuorvelNode *b) {
  OneItem x(a), y(b);
  switch (xpath_typed_value_compare(ctx, code, &x.result, &y.result)) {
    case TypedCompare::True: return 1;
    case TypedCompare::False: return 0;
    case TypedCompare::Error: return -1;
    default: return fail(ctx, "XPTY0004", "these values have no comparison", "");
  }
}

int texts_pair(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelNode *a, const QuorvelNode *b) {
  char *x = get_node_text(a);
  char *y = x ? get_node_text(b) : nullptr;
  int verdict = -1;
  if (x && y) {
    const TextVerdict v = xpath_compare_texts(ctx, code, x, y);
    verdict = v == TextVerdict::kUndecided
                  ? xpath_numbers_hold(code, xpath_text_to_number(x, true), xpath_text_to_number(y, true))
                  : v == TextVerdict::kTrue;
  }
  qv::rt_free(x);
  qv::rt_free(y);
  return verdict;
}

// The item's value as a double: a number's own, any other item's text
// cast to xs:double (NaN when it is none, as the 1.0 compatibility mode
// reads it); -1 without memory.
int number_of(const QuorvelNode *item, double *out) {
  if (class_of(item) == ItemClass::kNumber) {
    bool no_memory = false;
    *out = xpath_item_number(item, true, &no_memory);
    return no_memory ? -1 : 0;
  }
  char *text = get_node_text(item);
  if (text == nullptr) return -1;
  *out = xpath_typed_number_text(text);
  qv::rt_free(text);
  return 0;
}

// An untyped value cast to the type of `typed` (XPath 3.1 §3.7.1), then
// compared with it; FORG0001 when it is no value of that type.
int untyped_against(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelNode *untyped,
                    const QuorvelNode *typed, ItemClass typed_class, bool untyped_first) {
  char *text = get_node_text(untyped);
  if (text == nullptr) return -1;
  const std::string_view value = xpath_trim_space(text);
  int verdict = -1;
  if (typed_class == ItemClass::kNumber) {
    char *canonical = static_cast<char *>(qv::rt_alloc(xpath_cast_lexical_room(value.size())));
    if (canonical != nullptr && xpath_cast_lexical("xs:double", value, canonical) == CastLexical::Invalid) {
      fail(ctx, "FORG0001", "not a valid xs:double: ", text);
    } else if (canonical != nullptr) {
      const double number = xpath_typed_number_text(text);
      double other = 0;
      if (number_of(typed, &other) == 0)
        verdict = untyped_first ? xpath_numbers_hold(code, number, other) : xpath_numbers_hold(code, other, number);
    }
    qv::rt_free(canonical);
  } else if (typed_class == ItemClass::kBoolean) {
    const bool is_true = value == "true" || value == "1", is_false = value == "false" || value == "0";
    if (!is_true && !is_false) {
      fail(ctx, "FORG0001", "not a valid xs:boolean: ", text);
    } else {
      const bool other = as_carrier(typed)->text[2] == 't';
      const double x = is_true ? 1 : 0, y = other ? 1 : 0;
      verdict = untyped_first ? xpath_numbers_hold(code, x, y) : xpath_numbers_hold(code, y, x);
    }
  } else {
    const char *typed_text = as_carrier(typed)->text;
    const char *type = xq_carrier_type_name(typed_text);
    char *canonical = static_cast<char *>(qv::rt_alloc(xpath_cast_lexical_room(value.size())));
    if (canonical != nullptr) {
      const CastLexical cast = xpath_cast_lexical(type, value, canonical);
      if (cast == CastLexical::Invalid || cast == CastLexical::Overflow) {
        fail(ctx, "FORG0001", "the untyped value does not cast to the type it meets: ", text);
      } else {
        char *carrier_text = xpath_carrier_typed_text(
            carrier_letter(typed_text), cast == CastLexical::Valid ? std::string_view(canonical) : value);
        if (carrier_text != nullptr) {
          XPathItemCarrier cast_item{.kind = QUORVEL_NODE_ITEM, .text = carrier_text};
          const QuorvelNode *cast_node = reinterpret_cast<const QuorvelNode *>(&cast_item);
          verdict = untyped_first ? typed_pair(ctx, code, cast_node, typed) : typed_pair(ctx, code, typed, cast_node);
          qv::rt_free(carrier_text);
        }
      }
      qv::rt_free(canonical);
    }
  }
  qv::rt_free(text);
  return verdict;
}

int pair_holds(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelNode *a, const QuorvelNode *b,
               bool typed_rules) {
  const ItemClass ca = class_of(a), cb = class_of(b);
  if (!typed_rules && (ca == ItemClass::kNumber || cb == ItemClass::kNumber)) {
    double x = 0, y = 0;
    if (number_of(a, &x) < 0 || number_of(b, &y) < 0) return -1;
    return xpath_numbers_hold(code, x, y);
  }
  const bool textual_a = ca == ItemClass::kUntyped || ca == ItemClass::kString;
  const bool textual_b = cb == ItemClass::kUntyped || cb == ItemClass::kString;
  if (textual_a && textual_b) return texts_pair(ctx, code, a, b);
  if (ca == ItemClass::kUntyped) return untyped_against(ctx, code, a, b, cb, true);
  if (cb == ItemClass::kUntyped) return untyped_against(ctx, code, b, a, ca, false);
  if (ca == cb && ca == ItemClass::kNumber) {
    double x = 0, y = 0;
    if (number_of(a, &x) < 0 || number_of(b, &y) < 0) return -1;
    // Equal doubles may stand for integers or decimals that differ.
    const char *da = x == y ? xpath_exact_carrier_digits(as_carrier(a)->text) : nullptr;
    const char *db = da != nullptr ? xpath_exact_carrier_digits(as_carrier(b)->text) : nullptr;
    if (db != nullptr) return xpath_comparison_holds(code, xq_dec_str_cmp(da, db));
    return xpath_numbers_hold(code, x, y);
  }
  if (ca == cb && ca == ItemClass::kBoolean) {
    const double x = as_carrier(a)->text[2] == 't', y = as_carrier(b)->text[2] == 't';
    return xpath_numbers_hold(code, x, y);
  }
  if (ca == cb && ca == ItemClass::kTyped) return typed_pair(ctx, code, a, b);
  char detail[96];
  std::snprintf(detail, sizeof detail, "%s with %s", class_name(ca), class_name(cb));
  return fail(ctx, "XPTY0004", "no comparison of ", detail);
}

// The items of an operand: a sequence's own, or one carrier made for an
// atomic value (owned by `made`).
struct Items {
  QuorvelNode *const *items = nullptr;
  uint64_t count = 0;
  QuorvelNode *made = nullptr;

  ~Items() {
    if (made) xpath_nodeset_dispose_node(made);
  }
  bool read(const XPathEvalContext *ctx, const QuorvelXPathResult *value) {
    if (value->kind == QUORVEL_XPATH_NODESET) {
      items = value->value.nodes ? value->value.nodes->items : nullptr;
      count = value->value.nodes ? value->value.nodes->count : 0;
      return true;
    }
    made = xpath_value_carrier(ctx, value);
    items = &made;
    count = made ? 1 : 0;
    return made != nullptr;
  }
};

// Which classes of item an operand holds, one bit per class.
unsigned classes_of(const QuorvelXPathResult *value) {
  auto bit = [](ItemClass c) { return 1u << static_cast<unsigned>(c); };
  switch (value->kind) {
    case QUORVEL_XPATH_NUMBER: return bit(ItemClass::kNumber);
    case QUORVEL_XPATH_BOOLEAN: return bit(ItemClass::kBoolean);
    case QUORVEL_XPATH_STRING: {
      const bool untyped = value->type_name != nullptr && std::strcmp(value->type_name, "xs:untypedAtomic") == 0;
      return bit(untyped ? ItemClass::kUntyped : ItemClass::kString);
    }
    case QUORVEL_XPATH_NODESET: break;
    default: return bit(ItemClass::kOther);
  }
  unsigned classes = 0;
  const XPathNodeArray *nodes = value->value.nodes;
  for (uint64_t i = 0; nodes != nullptr && i < nodes->count; ++i) classes |= bit(class_of(nodes->items[i]));
  return classes;
}

// How a general comparison reads a single atomic value that is no sequence;
// kOther for a sequence.
ItemClass atomic_class(const QuorvelXPathResult *value) {
  switch (value->kind) {
    case QUORVEL_XPATH_NUMBER: return ItemClass::kNumber;
    case QUORVEL_XPATH_BOOLEAN: return ItemClass::kBoolean;
    case QUORVEL_XPATH_STRING: break;
    default: return ItemClass::kOther;
  }
  const char *type = value->type_name;
  if (type == nullptr || std::strcmp(type, "xs:anyURI") == 0 || xpath_atomic_derives(type, "xs:string"))
    return ItemClass::kString;
  if (xpath_atomic_derives(type, "xs:decimal") || std::strcmp(type, "xs:double") == 0 ||
      std::strcmp(type, "xs:float") == 0)
    return ItemClass::kNumber;  // a number carried as its text
  return std::strcmp(type, "xs:untypedAtomic") == 0 ? ItemClass::kUntyped : ItemClass::kTyped;
}

// Two single atomic values of different classes, not both strings or
// untyped: under the typed rules the pair rules decide (an untyped value
// cast to the other's type, XPath 3.1 §3.7.1), which also refuse the pairs
// that have no comparison.
bool single_values_of_two_classes(const XPathEvalContext *ctx, const QuorvelXPathResult *left, const QuorvelXPathResult *right) {
  if (!xpath_typed_rules(ctx)) return false;
  const ItemClass a = atomic_class(left), b = atomic_class(right);
  if (a == ItemClass::kOther || b == ItemClass::kOther || a == b) return false;
  // A text no type names is a string literal, or a function result that
  // has not kept its type (a number, a duration in lexical form): only
  // against a boolean is it surely a string.
  auto untagged = [](const QuorvelXPathResult *r) { return r->kind == QUORVEL_XPATH_STRING && r->type_name == nullptr; };
  if (untagged(left) || untagged(right)) return a == ItemClass::kBoolean || b == ItemClass::kBoolean;
  auto textual = [](ItemClass c) { return c == ItemClass::kUntyped || c == ItemClass::kString; };
  return !(textual(a) && textual(b));
}

// Whether a sequence holds an xs:untypedAtomic item (not a node).
bool untyped_items(const QuorvelXPathResult *value) {
  if (value->kind == QUORVEL_XPATH_STRING)
    return value->type_name != nullptr && std::strcmp(value->type_name, "xs:untypedAtomic") == 0;
  if (value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr) return false;
  const XPathNodeArray *nodes = value->value.nodes;
  for (uint64_t i = 0; i < nodes->count; ++i) {
    const QuorvelNode *item = nodes->items[i];
    if (!xpath_item_is_marker(item) && item->kind == QUORVEL_NODE_ITEM &&
        carrier_letter(as_carrier(item)->text) == kCarrierUntypedAtomic)
      return true;
  }
  return false;
}

}  // namespace

bool xpath_compares_item_pairs(const XPathEvalContext *ctx, const QuorvelXPathResult *left,
                               const QuorvelXPathResult *right) {
  if (single_values_of_two_classes(ctx, left, right)) return true;
  if (left->kind != QUORVEL_XPATH_NODESET && right->kind != QUORVEL_XPATH_NODESET) return false;
  if (!xpath_typed_rules(ctx) && (left->kind == QUORVEL_XPATH_BOOLEAN || right->kind == QUORVEL_XPATH_BOOLEAN))
    return false;
  auto bit = [](ItemClass c) { return 1u << static_cast<unsigned>(c); };
  const unsigned a = classes_of(left), b = classes_of(right);
  if (((a | b) & bit(ItemClass::kOther)) != 0) return false;
  // Under the typed rules an xs:untypedAtomic item met by numbers or
  // booleans is cast to their type (FORG0001 when it is none); nodes keep
  // the node-set comparison below.
  const unsigned numbers_booleans = bit(ItemClass::kNumber) | bit(ItemClass::kBoolean);
  if (xpath_typed_rules(ctx) && ((a | b) & numbers_booleans) != 0 && (untyped_items(left) || untyped_items(right)))
    return true;
  // No sequence holds a typed item: the comparison of node sets and single
  // values. Nodes against numbers alone, or booleans alone, keep its
  // reading as well.
  const unsigned untyped = bit(ItemClass::kUntyped), number = bit(ItemClass::kNumber),
                 boolean = bit(ItemClass::kBoolean);
  const unsigned typed_in_left = left->kind == QUORVEL_XPATH_NODESET ? a & ~untyped : 0;
  const unsigned typed_in_right = right->kind == QUORVEL_XPATH_NODESET ? b & ~untyped : 0;
  if (typed_in_left == 0 && typed_in_right == 0) return false;
  auto numbers_or_booleans = [&](unsigned c) { return (c & ~number) == 0 || (c & ~boolean) == 0; };
  const bool nodes_left = left->kind == QUORVEL_XPATH_NODESET && (a & ~untyped) == 0;
  const bool nodes_right = right->kind == QUORVEL_XPATH_NODESET && (b & ~untyped) == 0;
  if ((nodes_left && numbers_or_booleans(b)) || (nodes_right && numbers_or_booleans(a))) return false;
  return true;
}

int xpath_compare_item_pairs(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                             const QuorvelXPathResult *right) {
  Items a, b;
  if (!a.read(ctx, left) || !b.read(ctx, right)) return -1;
  const bool typed_rules = xpath_typed_rules(ctx);
  for (uint64_t i = 0; i < a.count; ++i) {
    for (uint64_t j = 0; j < b.count; ++j) {
      const int verdict = pair_holds(ctx, code, a.items[i], b.items[j], typed_rules);
      if (verdict != 0) return verdict;
    }
  }
  return 0;
}
