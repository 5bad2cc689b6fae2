// Comparisons: general and value comparisons share the codes. Strings that
// read as durations, times or dates compare as such; node sets compare item
// by item; everything else compares as numbers.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/context/operators.h"
#include "xpath/eval/array_atomize.h"
#include "xpath/values/wide_exact_numbers.h"
#include "xpath/values/result.h"
#include "xpath/values/node_array.h"
#include "xpath/values/conversions.h"
#include "xpath/values/duration_time.h"
#include "xpath/values/atomic_equal.h"
#include "xpath/values/atomic_types.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/cast_lexical.h"
#include "xpath/values/item_pair_compare.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/number_text.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/text_compare.h"
#include "xpath/values/typed_compare.h"

namespace {

bool is_ordering(XPathOperatorKind code) { return code >= XPATH_OP_LT; }

bool holds(XPathOperatorKind code, int order) { return xpath_comparison_holds(code, order); }

int sign_of(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Fails the comparison with XPTY0004 and the message given. Always -1.
int type_error(XPathEvalContext *ctx, const char *message) {
  xpath_context_error(ctx, "XPTY0004: %s", message);
  std::memcpy(ctx->error_code, "XPTY0004", 9);
  return -1;
}

// The operator with its operands swapped: a < b is b > a.
XPathOperatorKind mirrored(XPathOperatorKind code) {
  switch (code) {
    case XPATH_OP_LT: return XPATH_OP_GT;
    case XPATH_OP_LE: return XPATH_OP_GE;
    case XPATH_OP_GT: return XPATH_OP_LT;
    case XPATH_OP_GE: return XPATH_OP_LE;
    default: return code;
  }
}

QuorvelNode *item_at(const XPathNodeArray *set, uint64_t i) { return set->items[i]; }
uint64_t item_count(const QuorvelXPathResult *r) { return r->value.nodes ? r->value.nodes->count : 0; }

// Booleans compared under the operator: = and != as truth values, the
// ordering operators as the numbers 1 and 0.
bool compare_booleans(XPathOperatorKind code, bool a, bool b) {
  return xpath_numbers_hold(code, a ? 1 : 0, b ? 1 : 0);
}

// Whether an item whose XPath 1.0 number is NaN reads as an xs:double
// (" +2 " and "NaN" do), its value then put in `value`; FORG0001 written
// when it is untyped and does not. Typed items pass as they are.
bool untyped_reads_as_double(XPathEvalContext *ctx, const QuorvelNode *item, double *value) {
  if (xpath_item_is_marker(item)) return true;
  if (item->kind == QUORVEL_NODE_ITEM && carrier_letter(as_carrier(item)->text) != kCarrierUntypedAtomic) return true;
  char *text = get_node_text(item);
  if (text == nullptr) return false;
  const size_t length = std::strlen(text);
  char *canonical = static_cast<char *>(qv::rt_alloc(xpath_cast_lexical_room(length)));
  const bool valid = canonical != nullptr && xpath_cast_lexical("xs:double", text, canonical) != CastLexical::Invalid;
  if (canonical != nullptr && !valid) {
    xpath_context_error(ctx, "FORG0001: '%.200s' is not a valid xs:double", text);
    std::memcpy(ctx->error_code, "FORG0001", 9);
  }
  if (valid) *value = xpath_typed_number_text(text);
  qv::rt_free(canonical);
  qv::rt_free(text);
  return valid;
}

// The truth value an item of a sequence takes against a boolean under the
// XPath 2.0 rules (XPath 2.0 §3.5.2): a node or an untyped item is cast to
// xs:boolean ("true", "false", "1", "0" around white space; FORG0001 for
// any other text), a boolean item keeps its value, any other typed item
// has no comparison with a boolean (XPTY0004). 1 or 0; -1 on an error.
int typed_truth_of(XPathEvalContext *ctx, const QuorvelNode *item) {
  if (item->kind == QUORVEL_NODE_ITEM) {
    const char *carried = as_carrier(item)->text;
    const char letter = carrier_letter(carried);
    if (letter == kCarrierBoolean) return std::strcmp(carrier_text_value(carried), "true") == 0;
    if (letter != kCarrierUntypedAtomic) return type_error(ctx, "A boolean cannot be compared with a value of another type");
  }
  char *text = get_node_text(item);
  if (text == nullptr) return -1;
  const size_t length = std::strlen(text);
  char *canonical = static_cast<char *>(qv::rt_alloc(xpath_cast_lexical_room(length)));
  int truth = -1;
  if (canonical != nullptr) {
    if (xpath_cast_lexical("xs:boolean", text, canonical) == CastLexical::Valid) {
      truth = std::strcmp(canonical, "true") == 0 || std::strcmp(canonical, "1") == 0;
    } else {
      xpath_context_error(ctx, "FORG0001: '%.200s' is not a valid xs:boolean", text);
      std::memcpy(ctx->error_code, "FORG0001", 9);
    }
  }
  qv::rt_free(canonical);
  qv::rt_free(text);
  return truth;
}

// A sequence against a boolean under the XPath 2.0 rules: some item whose
// truth value (typed_truth_of) satisfies the operator. -1 on an error.
int sequence_against_boolean(XPathEvalContext *ctx, XPathOperatorKind code, const XPathNodeArray *items,
                             bool wanted) {
  for (uint64_t i = 0; items != nullptr && i < items->count; ++i) {
    const QuorvelNode *item = items->items[i];
    if (xpath_item_is_marker(item)) continue;
    const int truth = typed_truth_of(ctx, item);
    if (truth < 0) return -1;
    if (compare_booleans(code, truth == 1, wanted)) return 1;
  }
  return 0;
}

// An item the XPath 2.0 ordering rules compare as a string against a
// string or an untyped value: a node (untyped), an untyped item or a
// plain string item.
bool textual_item(const QuorvelNode *item) {
  if (item->kind != QUORVEL_NODE_ITEM) return !xpath_item_is_marker(item);
  char letter = carrier_letter(as_carrier(item)->text);
  return letter == 0 || letter == kCarrierUntypedAtomic;
}

// Some textual item of the set against the text under an ordering
// operator, as strings; the other items as numbers. -1 when memory runs
// out.
int textual_against_text(XPathOperatorKind code, const XPathNodeArray *items, const char *wanted) {
  double number = xpath_text_to_number(wanted, true);
  for (uint64_t i = 0; i < items->count; ++i) {
    QuorvelNode *item = items->items[i];
    bool holds_here = false;
    if (textual_item(item)) {
      char *text = get_node_text(item);
      if (text == nullptr) return -1;
      holds_here = holds(code, sign_of(std::strcmp(text, wanted)));
      qv::rt_free(text);
    } else {
      bool no_memory = false;
      double value = xpath_item_number(item, true, &no_memory);
      if (no_memory) return -1;
      holds_here = xpath_numbers_hold(code, value, number);
    }
    if (holds_here) return 1;
  }
  return 0;
}

bool is_carrier(const QuorvelNode *item) { return item->kind == QUORVEL_NODE_ITEM; }

// A typed numeric item: xs:integer and xs:double (N, O), xs:decimal (D)
// and xs:float (F, a letter function items share).
bool is_number_item(const char *text) {
  char letter = carrier_letter(text);
  if (letter == kCarrierNumber || letter == kCarrierDouble || letter == kCarrierDecimal) return true;
  return letter == kCarrierFloat && !carrier_is_function(text);
}

// A node set (on the left, `code` already mirrored when it stood on the
// right) against a value that is no node set: against a boolean the set's
// boolean value compares; against a number some item's number; against a
// string some item's string value (= and !=) or number (ordering). -1 when
// memory runs out.
int nodeset_against_value(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *set,
                          const QuorvelXPathResult *other, bool string_order) {
  if (other->kind == QUORVEL_XPATH_BOOLEAN) {
    // XPath 1.0 compares the set's own boolean; the later rules each item's.
    if (xpath_typed_rules(ctx)) return sequence_against_boolean(ctx, code, set->value.nodes, other->value.boolean != 0);
    return compare_booleans(code, xpath_to_boolean(set) != 0, xpath_to_boolean(other) != 0);
  }
  uint64_t count = item_count(set);
  if (count == 0) return 0;
  std::string_view other_type = other->type_name != nullptr ? other->type_name : "xs:string";
  bool other_text = other->kind == QUORVEL_XPATH_STRING && (other_type == "xs:string" || other_type == "xs:untypedAtomic");
  if (string_order && is_ordering(code) && other_text && set->value.nodes != nullptr)
    return textual_against_text(code, set->value.nodes, other->value.string ? other->value.string : "");
  if (is_ordering(code) || other->kind == QUORVEL_XPATH_NUMBER) {
    double number = xpath_to_number(other);
    const bool cast_untyped = other->kind == QUORVEL_XPATH_NUMBER && xpath_typed_rules(ctx);
    for (uint64_t i = 0; i < count; ++i) {
      bool no_memory = false;
      const QuorvelNode *node = item_at(set->value.nodes, i);
      double item = xpath_item_number(node, true, &no_memory);
      if (no_memory) return -1;
      if (std::isnan(item) && cast_untyped && !untyped_reads_as_double(ctx, node, &item)) return -1;
      if (xpath_numbers_hold(code, item, number)) return 1;
    }
    return 0;
  }
  char *wanted = xpath_to_string(other);
  if (wanted == nullptr) return -1;
  int found = 0;
  for (uint64_t i = 0; i < count && !found; ++i) {
    const QuorvelNode *node = item_at(set->value.nodes, i);
    char *text = get_node_text(node);
    if (text == nullptr) {
      found = -1;
      break;
    }
    bool same = std::strcmp(text, wanted) == 0;
    qv::rt_free(text);
    if (same == (code == XPATH_OP_EQ)) found = 1;
  }
  qv::rt_free(wanted);
  return found;
}

// A node's string value (untyped) against a typed item: against a number
// the value is read as a double, against an untyped item the texts
// compare; -1 for any other item, which compares by the typed rules.
int untyped_against_item(const char *node_text, const char *item_text) {
  if (is_number_item(item_text)) {
    // The untyped text is cast to xs:double (a leading '+', INF read).
    double a = xpath_typed_number_text(node_text), b = xpath_typed_number_text(item_text + 2);
    return !std::isnan(a) && !std::isnan(b) && a == b;
  }
  if (carrier_letter(item_text) == kCarrierUntypedAtomic)
    return std::strcmp(node_text, carrier_text_value(item_text)) == 0;
  return -1;
}

// Two items under = or !=: nodes by their string values, a node against a
// number or an untyped item as above, typed items by their typed values.
bool items_equal(const QuorvelNode *a, const char *a_text, const QuorvelNode *b, const char *b_text) {
  if (!is_carrier(a) && !is_carrier(b)) return std::strcmp(a_text, b_text) == 0;
  int verdict = -1;
  if (!is_carrier(a)) verdict = untyped_against_item(a_text, b_text);
  else if (!is_carrier(b)) verdict = untyped_against_item(b_text, a_text);
  if (verdict >= 0) return verdict == 1;
  return quorvel_atom_seq_eq_n(a_text, b_text, 0) != 0;
}

// Two node sets: some pair of items satisfies the operator, comparing
// string values under = and != and numbers under the ordering operators.
// -1 when memory runs out.
int nodeset_against_nodeset(XPathOperatorKind code, const QuorvelXPathResult *left, const QuorvelXPathResult *right,
                            bool string_order) {
  uint64_t nl = item_count(left), nr = item_count(right);
  if (nl == 0 || nr == 0) return 0;
  bool no_memory = false;
  if (is_ordering(code) && string_order) {
    // Pair by pair: two textual items as strings, any other pair as numbers
    // (the pairs of a textual item on the left first).
    int found = 0;
    for (uint64_t i = 0; i < nl && found == 0; ++i) {
      QuorvelNode *item = item_at(left->value.nodes, i);
      if (!textual_item(item)) continue;
      char *text = get_node_text(item);
      if (text == nullptr) return -1;
      found = textual_against_text(mirrored(code), right->value.nodes, text);
      qv::rt_free(text);
    }
    if (found != 0) return found;
    double *numbers = static_cast<double *>(qv::rt_alloc(nr * sizeof(double)));
    if (numbers == nullptr) return -1;
    for (uint64_t j = 0; j < nr; ++j) numbers[j] = xpath_item_number(item_at(right->value.nodes, j), true, &no_memory);
    for (uint64_t i = 0; i < nl && found == 0 && !no_memory; ++i) {
      QuorvelNode *item = item_at(left->value.nodes, i);
      if (textual_item(item)) continue;
      double a = xpath_item_number(item, true, &no_memory);
      for (uint64_t j = 0; j < nr && found == 0; ++j)
        if (xpath_numbers_hold(code, a, numbers[j])) found = 1;
    }
    qv::rt_free(numbers);
    return no_memory ? -1 : found;
  }
  if (is_ordering(code)) {
    double *numbers = static_cast<double *>(qv::rt_alloc(nr * sizeof(double)));
    if (numbers == nullptr) return -1;
    for (uint64_t j = 0; j < nr; ++j) numbers[j] = xpath_item_number(item_at(right->value.nodes, j), true, &no_memory);
    int found = 0;
    for (uint64_t i = 0; i < nl && found == 0 && !no_memory; ++i) {
      double a = xpath_item_number(item_at(left->value.nodes, i), true, &no_memory);
      for (uint64_t j = 0; j < nr && found == 0; ++j)
        if (xpath_numbers_hold(code, a, numbers[j])) found = 1;
    }
    qv::rt_free(numbers);
    return no_memory ? -1 : found;
  }
  char **texts = static_cast<char **>(qv::rt_calloc(nr, sizeof(char *)));
  if (texts == nullptr) return -1;
  int found = 0;
  for (uint64_t j = 0; j < nr && found == 0; ++j) {
    texts[j] = op_node_raw_text(item_at(right->value.nodes, j));
    if (texts[j] == nullptr) found = -1;
  }
  for (uint64_t i = 0; i < nl && found == 0; ++i) {
    QuorvelNode *item = item_at(left->value.nodes, i);
    char *text = op_node_raw_text(item);
    if (text == nullptr) {
      found = -1;
      break;
    }
    for (uint64_t j = 0; j < nr && found == 0; ++j)
      if (items_equal(item, text, item_at(right->value.nodes, j), texts[j]) == (code == XPATH_OP_EQ)) found = 1;
    qv::rt_free(text);
  }
  for (uint64_t j = 0; j < nr; ++j) qv::rt_free(texts[j]);
  qv::rt_free(texts);
  return found;
}

bool compare_numbers(XPathOperatorKind code, const QuorvelXPathResult *left, const QuorvelXPathResult *right) {
  double a = xpath_to_number(left), b = xpath_to_number(right);
  if (left->kind == QUORVEL_XPATH_NUMBER && right->kind == QUORVEL_XPATH_NUMBER && !std::isnan(a) &&
      !std::isnan(b)) {
    if (left->lexical != nullptr && right->lexical != nullptr)
      return holds(code, xq_dec_str_cmp(left->lexical, right->lexical));
    // Integers and decimals compare exactly, never through doubles, at any
    // number of digits.
    char x_buffer[48], y_buffer[48];
    bool x_integer = false, y_integer = false;
    const char *x_text = xpath_exact_operand_text(left, x_buffer, &x_integer);
    const char *y_text = x_text != nullptr ? xpath_exact_operand_text(right, y_buffer, &y_integer) : nullptr;
    if (y_text != nullptr) return holds(code, xq_dec_str_cmp(x_text, y_text));
    XPathDecimal x, y, difference;
    const XPathNumericType tx = xpath_numeric_type(left, &x), ty = xpath_numeric_type(right, &y);
    const bool exact = (tx == XPathNumericType::kInteger || tx == XPathNumericType::kDecimal) &&
                       (ty == XPathNumericType::kInteger || ty == XPathNumericType::kDecimal);
    if (exact && xpath_decimal_arith(DecimalOp::kSubtract, x, y, &difference) == DecimalStatus::kOk)
      return holds(code, difference.coefficient == 0 ? 0 : (difference.negative ? -1 : 1));
    if ((left->lexical != nullptr) != (right->lexical != nullptr)) {
      const QuorvelXPathResult *plain = left->lexical != nullptr ? right : left;
      if (plain->type_name != nullptr && std::strcmp(plain->type_name, "xs:float") == 0) {
        a = static_cast<float>(a);
        b = static_cast<float>(b);
      }
    }
  }
  return xpath_numbers_hold(code, a, b);
}

}  // namespace

namespace {

// The string a value comparison's operand stands for, when it is a single
// string, untyped value or node (a new heap string); NULL for any other
// operand, typed atomic items included, or when memory runs out.
char *single_string_operand(const QuorvelXPathResult *operand) {
  if (operand->kind == QUORVEL_XPATH_STRING)
    return qv::rt_strdup(operand->value.string ? operand->value.string : "");
  if (operand->kind != QUORVEL_XPATH_NODESET || item_count(operand) != 1) return nullptr;
  const QuorvelNode *item = item_at(operand->value.nodes, 0);
  if (item->kind != QUORVEL_NODE_ITEM) return get_node_text(item);
  const char *text = as_carrier(item)->text;
  char letter = carrier_letter(text);
  if (!carrier_letter_is_string(letter) && letter != kCarrierUntypedAtomic) return nullptr;
  return qv::rt_strdup(carrier_text_value(text ? text : ""));
}

// Both operands atomized (arrays flattened); false, both freed, when one
// has no typed value or memory runs out.
bool atomize_operands(XPathEvalContext *ctx, QuorvelXPathResult **left, QuorvelXPathResult **right) {
  if (xpath_atomize_comparison_operand(ctx, left) && xpath_atomize_comparison_operand(ctx, right)) return true;
  xpath_result_free(*left);
  xpath_result_free(*right);
  return false;
}

}  // namespace

QuorvelXPathResult *operator_value_compare(XPathEvalContext *ctx, XPathOperatorKind code, QuorvelXPathResult *left,
                                           QuorvelXPathResult *right) {
  if (!atomize_operands(ctx, &left, &right)) return nullptr;
  TypedCompare typed = xpath_typed_value_compare(ctx, code, left, right);
  int order = 0;
  if (typed == TypedCompare::Numbers && xpath_exact_number_order(left, right, &order)) {
    // Integers and decimals by their digits, items of a sequence too.
    xpath_result_free(left);
    xpath_result_free(right);
    return xpath_boolean_result(holds(code, order));
  }
  if (typed != TypedCompare::Numbers && typed != TypedCompare::Undecided) {
    xpath_result_free(left);
    xpath_result_free(right);
    if (typed == TypedCompare::Error) return nullptr;
    if (typed == TypedCompare::Empty) return xpath_result_new(QUORVEL_XPATH_NODESET);
    return xpath_boolean_result(typed == TypedCompare::True);
  }
  // Two strings (untyped values count as strings) are ordered by code
  // point, never as numbers.
  if (is_ordering(code)) {
    char *a = single_string_operand(left);
    char *b = a ? single_string_operand(right) : nullptr;
    if (a && b) {
      TextVerdict d = xpath_compare_texts(ctx, code, a, b);
      bool verdict = d == TextVerdict::kUndecided ? holds(code, sign_of(std::strcmp(a, b))) : d == TextVerdict::kTrue;
      qv::rt_free(a);
      qv::rt_free(b);
      xpath_result_free(left);
      xpath_result_free(right);
      return xpath_boolean_result(verdict);
    }
    qv::rt_free(a);
    qv::rt_free(b);
  }
  return operator_compare(ctx, code, left, right);
}

namespace {

// An atomic boolean against an atomic number outside the 1.0 rules.
bool boolean_against_number(const XPathEvalContext *ctx, const QuorvelXPathResult *left,
                            const QuorvelXPathResult *right) {
  if (!xpath_typed_rules(ctx)) return false;
  return (left->kind == QUORVEL_XPATH_BOOLEAN && right->kind == QUORVEL_XPATH_NUMBER) ||
         (left->kind == QUORVEL_XPATH_NUMBER && right->kind == QUORVEL_XPATH_BOOLEAN);
}

// A string-like atomic value (xs:string and its subtypes, xs:anyURI)
// against an atomic number outside the 1.0 rules: the two types have no
// comparison (XPath 3.1 section 3.7.2; an untyped value would be cast).
bool string_against_number(const XPathEvalContext *ctx, const QuorvelXPathResult *left,
                           const QuorvelXPathResult *right) {
  if (!xpath_typed_rules(ctx)) return false;
  auto string_like = [](const QuorvelXPathResult *r) {
    if (r->kind != QUORVEL_XPATH_STRING) return false;
    return r->type_name == nullptr || xpath_atomic_derives(r->type_name, "xs:string") ||
           std::strcmp(r->type_name, "xs:anyURI") == 0;
  };
  return (string_like(left) && right->kind == QUORVEL_XPATH_NUMBER) ||
         (left->kind == QUORVEL_XPATH_NUMBER && string_like(right));
}

// Whether two sequences hold a typed string on one side and a number on
// the other, a pair general comparison may not compare outside the 1.0
// rules (XPTY0004); which pair is met first is the processor's choice.
bool strings_meet_numbers(const XPathEvalContext *ctx, const QuorvelXPathResult *left,
                          const QuorvelXPathResult *right) {
  if (!xpath_typed_rules(ctx)) return false;
  auto kinds = [](const QuorvelXPathResult *r, bool *strings, bool *numbers) {
    *strings = *numbers = false;
    for (uint64_t i = 0; i < item_count(r); ++i) {
      const QuorvelNode *item = item_at(r->value.nodes, i);
      if (item->kind != QUORVEL_NODE_ITEM || xpath_item_is_marker(item)) continue;
      const char *text = as_carrier(item)->text;
      if (text == nullptr || carrier_is_function(text)) continue;
      const char letter = carrier_letter(text);
      if (carrier_letter_is_numeric(letter)) *numbers = true;
      else if (carrier_letter_is_string(letter)) *strings = true;
    }
  };
  bool left_strings, left_numbers, right_strings, right_numbers;
  kinds(left, &left_strings, &left_numbers);
  if (!left_strings && !left_numbers) return false;
  kinds(right, &right_strings, &right_numbers);
  return (left_strings && right_numbers) || (left_numbers && right_strings);
}

// Two single atomic values, at least one of a type that is neither a
// string, a number nor untyped (a QName, a binary, a duration ...): they
// compare by their typed values as a value comparison would, a QName by
// its expanded name. Under the typed rules a string met by such a value
// is refused there (XPTY0004); an untyped value met by one is left to the
// cast the general comparison makes.
bool typed_atomic_pair(const XPathEvalContext *ctx, const QuorvelXPathResult *left, const QuorvelXPathResult *right) {
  if (left->kind != QUORVEL_XPATH_STRING || right->kind != QUORVEL_XPATH_STRING) return false;
  auto untyped = [](const QuorvelXPathResult *r) {
    return r->type_name != nullptr && std::strcmp(r->type_name, "xs:untypedAtomic") == 0;
  };
  auto other_type = [&](const QuorvelXPathResult *r) {
    return r->type_name != nullptr && !untyped(r) && !xpath_atomic_derives(r->type_name, "xs:string") &&
           std::strcmp(r->type_name, "xs:anyURI") != 0;
  };
  const bool left_other = other_type(left), right_other = other_type(right);
  if (left_other && right_other) return true;
  if (!xpath_typed_rules(ctx)) return false;
  return (left_other && !untyped(right)) || (right_other && !untyped(left));
}

// Two single atomic values carried as texts: by their typed values where
// typed_atomic_pair holds and the types decide, else as strings. 1 or 0,
// -1 for an error, -2 when the texts are left to the numeric comparison.
int compare_atomic_texts(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                         const QuorvelXPathResult *right) {
  if (typed_atomic_pair(ctx, left, right)) {
    const TypedCompare typed = xpath_typed_value_compare(ctx, code, left, right);
    if (typed == TypedCompare::Error) return -1;
    if (typed == TypedCompare::True || typed == TypedCompare::False) return typed == TypedCompare::True;
  }
  const TextVerdict d = xpath_compare_texts(ctx, code, left->value.string ? left->value.string : "",
                                     right->value.string ? right->value.string : "");
  return d == TextVerdict::kUndecided ? -2 : d == TextVerdict::kTrue;
}

}  // namespace

QuorvelXPathResult *operator_compare(XPathEvalContext *ctx, XPathOperatorKind code, QuorvelXPathResult *left,
                                     QuorvelXPathResult *right) {
  if (!atomize_operands(ctx, &left, &right)) return nullptr;
  int verdict = -2;  // undecided
  bool left_set = left->kind == QUORVEL_XPATH_NODESET, right_set = right->kind == QUORVEL_XPATH_NODESET;
  // Sequences of typed items compare pair by pair; dates and times as
  // values, whichever side an untyped item is on.
  TypedCompare temporal = TypedCompare::Undecided;
  if (xpath_compares_item_pairs(ctx, left, right)) {
    verdict = xpath_compare_item_pairs(ctx, code, left, right);
  } else if ((temporal = xpath_temporal_general_compare(ctx, code, left, right)) != TypedCompare::Undecided) {
    verdict = temporal == TypedCompare::Error ? -1 : temporal == TypedCompare::True;
  } else if (left_set && right_set && strings_meet_numbers(ctx, left, right)) {
    verdict = type_error(ctx, "A string cannot be compared with a number");
  } else if (left_set && right_set) {
    verdict = nodeset_against_nodeset(code, left, right, xpath_typed_rules(ctx));
  } else if (left_set) {
    verdict = nodeset_against_value(ctx, code, left, right, xpath_typed_rules(ctx));
  } else if (right_set) {
    verdict = nodeset_against_value(ctx, mirrored(code), right, left, xpath_typed_rules(ctx));
  } else if (boolean_against_number(ctx, left, right)) {
    // XPath 2.0 on, a boolean and a number have no comparison (XPTY0004);
    // the 1.0 compatibility mode compares them as numbers.
    verdict = type_error(ctx, "A boolean cannot be compared with a number");
  } else if (string_against_number(ctx, left, right)) {
    verdict = type_error(ctx, "A string cannot be compared with a number");
  } else if (!ctx->xquery_mode && !is_ordering(code) &&
             (left->kind == QUORVEL_XPATH_BOOLEAN || right->kind == QUORVEL_XPATH_BOOLEAN)) {
    // = and != with a boolean on either side compare truth values.
    verdict = compare_booleans(code, xpath_to_boolean(left) != 0, xpath_to_boolean(right) != 0);
  } else if (left->kind == QUORVEL_XPATH_STRING && right->kind == QUORVEL_XPATH_STRING) {
    verdict = compare_atomic_texts(ctx, code, left, right);
  }
  if (verdict == -2) verdict = compare_numbers(code, left, right);
  xpath_result_free(left);
  xpath_result_free(right);
  if (verdict < 0) return nullptr;
  return xpath_boolean_result(verdict == 1);
}
