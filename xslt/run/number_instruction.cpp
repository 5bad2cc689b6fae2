// xsl:number: one number from the value expression, or the numbers of the
// context node in the source tree (levels single, multiple and any, with
// count and from patterns), formatted with the format tokens and written as
// literal text.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "core/records/node_records.h"
#include "core/tree/tree_walk.h"
#include "xpath/index/doc_rank.h"
#include "xpath/eval/document_children.h"
#include "xpath/values/big_decimal.h"
#include "xpath/values/node_array.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/number_text.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/values/wide_exact_numbers.h"
#include "xslt/model/engine.h"
#include "xslt/compile/number_format.h"
#include "xslt/run/any_level_marks.h"

namespace {

// The parent in the numbering sense: an attribute's or namespace node's
// element, the document node above a top-level node, else the tree
// parent; NULL above the top.
QuorvelNode *number_parent(QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_ATTRIBUTE) {
    QuorvelElement *owner = as_attribute_node(node)->owner;
    return owner ? quorvel_element_as_node(owner) : nullptr;
  }
  if (node->kind == QUORVEL_NODE_NAMESPACE) {
    QuorvelElement *owner = as_namespace_node(node)->owner;
    return owner ? quorvel_element_as_node(owner) : nullptr;
  }
  if (node->kind == QUORVEL_NODE_ITEM || node->kind == QUORVEL_NODE_DOCUMENT) return nullptr;
  return xpath_parent_node(node);
}

QuorvelNode *number_first_child(QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_DOCUMENT)
    return xpath_document_first_child(reinterpret_cast<QuorvelDocumentNodeRecord *>(node)->document);
  return node->kind == QUORVEL_NODE_ELEMENT ? quorvel_node_first_child_internal(node) : nullptr;
}

QuorvelNode *number_next_sibling(QuorvelNode *node) {
  return node_get_parent(node) ? quorvel_node_get_next_sibling(node) : xpath_next_top_level(node);
}

// Whether the value, rounded, is 2^64 or more: too large to count.
bool beyond_counting(double v) { return v + 0.5 >= 18446744073709551616.0; }

bool same_text(const char *a, const char *b) {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// Namespace URIs, absent and empty alike meaning no namespace.
bool same_uri(const char *a, const char *b) { return same_text(a ? a : "", b ? b : ""); }

// Whether the node matches the count or the from pattern (the one whose
// expression is given), tested through the pattern's steps where it has
// them rather than by evaluating the expression from each ancestor.
bool matches_expression(XsltTransformState *state, const XsltInstruction *instruction,
                        const QuorvelXPathCompiled *expression, QuorvelNode *node) {
  if (!expression) return false;
  const XsltMatchPattern *patterns = expression == instruction->number_count ? instruction->count_patterns
                                     : expression == instruction->number_from ? instruction->from_patterns
                                                                              : nullptr;
  return patterns && xslt_node_matches(state, patterns, node, instruction->namespaces);
}

// Whether `node` counts for the reference node.
int count_matches(const XsltInstruction *instruction, QuorvelNode *node, QuorvelNode *reference,
                  XsltTransformState *state) {
  if (instruction->number_count) return matches_expression(state, instruction, instruction->number_count, node);
  if (!reference || node->kind != reference->kind) return 0;
  switch (node->kind) {
    case QUORVEL_NODE_NAMESPACE:
      return same_text(as_namespace_node(node)->prefix, as_namespace_node(reference)->prefix);
    case QUORVEL_NODE_ATTRIBUTE: {
      // The same expanded name: local part and namespace.
      const XPathAttributeNode *a = as_attribute_node(node);
      const XPathAttributeNode *b = as_attribute_node(reference);
      const char *a_colon = a->name ? std::strchr(a->name, ':') : nullptr;
      const char *b_colon = b->name ? std::strchr(b->name, ':') : nullptr;
      return same_text(a_colon ? a_colon + 1 : a->name, b_colon ? b_colon + 1 : b->name) &&
             same_uri(a->namespace_uri, b->namespace_uri);
    }
    case QUORVEL_NODE_ELEMENT: {
      auto *a = reinterpret_cast<QuorvelElement *>(node);
      auto *b = reinterpret_cast<QuorvelElement *>(reference);
      return same_text(element_local_name(a), element_local_name(b)) &&
             same_uri(quorvel_element_get_namespace_uri(a), quorvel_element_get_namespace_uri(b));
    }
    case QUORVEL_NODE_PI:
      return same_text(quorvel_pi_node_get_target(node), quorvel_pi_node_get_target(reference));
    default:
      return 1;
  }
}

uint64_t sibling_number(const XsltInstruction *instruction, QuorvelNode *node, XsltTransformState *state) {
  // Attributes and namespace nodes have no siblings.
  if (node->kind == QUORVEL_NODE_NAMESPACE || node->kind == QUORVEL_NODE_ATTRIBUTE) return 1;
  QuorvelNode *parent = number_parent(node);
  if (!parent) return 1;
  uint64_t number = 1;
  for (QuorvelNode *child = number_first_child(parent); child;
       child = number_next_sibling(child)) {
    if (child == node) break;
    if (count_matches(instruction, child, node, state)) ++number;
  }
  return number;
}

// Level any: whether a walked node other than an element counts. A count
// pattern whose text names no test that such a node can pass ("node()",
// "text()", "comment()", "processing-instruction(") is not evaluated for it;
// any other is matched in full, as for elements.
bool other_kind_counts(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *walked,
                       QuorvelNode *context) {
  if (!instruction->number_count) return count_matches(instruction, walked, context, state);
  const char *text = quorvel_xpath_compiled_text(instruction->number_count);
  if (!text) return false;
  const char *test = nullptr;
  switch (walked->kind) {
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_CDATA:
      test = "text()";
      break;
    case QUORVEL_NODE_COMMENT:
      test = "comment()";
      break;
    case QUORVEL_NODE_PI:
      test = "processing-instruction(";
      break;
    default:
      return false;
  }
  if (!std::strstr(text, "node()") && !std::strstr(text, test)) return false;
  return matches_expression(state, instruction, instruction->number_count, walked);
}

// Level any, over nodes taken in document order: counting starts again at
// each node the from pattern matches (that node itself counts when it
// matches the count pattern).
struct AnyLevelCount {
  uint64_t number = 0;
  bool from_seen = false;
};

void count_in_order(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *node,
                    QuorvelNode *reference, AnyLevelCount &count) {
  if (node->kind == QUORVEL_NODE_ITEM) return;
  if (instruction->number_from && matches_expression(state, instruction, instruction->number_from, node)) {
    count.number = 0;
    count.from_seen = true;
  }
  bool counts = node->kind == QUORVEL_NODE_ELEMENT || node->kind == QUORVEL_NODE_DOCUMENT
                    ? count_matches(instruction, node, reference, state) != 0
                    : other_kind_counts(state, instruction, node, reference);
  if (counts) ++count.number;
}

// The level-any count of `target` (an element, text, comment or processing
// instruction node): the nodes that match the count pattern among the
// target, its ancestors and the nodes before it, after the nearest node
// before it that the from pattern matches. The nodes are taken from the
// target back: the target, then the subtrees of its preceding siblings (in
// document order), then its parent, and so on up. Counting stops at the
// nearest part holding a from match, so a from pattern that matches an
// ancestor keeps the walk inside that ancestor. False when the target is
// not among its parent's children.
bool any_level_count(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *target,
                     QuorvelNode *reference, uint64_t *number) {
  AnyLevelCount part;
  count_in_order(state, instruction, target, reference, part);
  *number = part.number;
  if (part.from_seen) return true;
  QuorvelNode *below = target;
  for (QuorvelNode *parent = number_parent(below); parent; below = parent, parent = number_parent(parent)) {
    AnyLevelCount before;
    QuorvelNode *sibling = number_first_child(parent);
    for (; sibling && sibling != below; sibling = number_next_sibling(sibling))
      for (QuorvelNode *node = sibling; node; node = tree_next_preorder(node, sibling))
        count_in_order(state, instruction, node, reference, before);
    if (!sibling) return false;
    *number += before.number;
    if (before.from_seen) return true;
    AnyLevelCount above;
    count_in_order(state, instruction, parent, reference, above);
    *number += above.number;
    if (above.from_seen) return true;
  }
  return true;
}

// The node after `node` in document order, children first, in the
// numbering sense of parents and siblings; NULL after the last.
QuorvelNode *number_following(QuorvelNode *node) {
  if (QuorvelNode *child = number_first_child(node)) return child;
  for (; node; node = number_parent(node))
    if (QuorvelNode *sibling = number_next_sibling(node)) return sibling;
  return nullptr;
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_' || c == ':' || (static_cast<unsigned char>(c) & 0x80) != 0;
}

// The local part of a variable name as written.
std::string_view local_part(std::string_view name) {
  size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Whether a local binding of the name (compared by local part, so that no
// prefix can hide one) is in force where the instruction runs.
bool local_in_force(const XsltTransformState *state, std::string_view name) {
  for (const XsltVariableBinding *b = state->variables; b && b != state->globals_top; b = b->next)
    if (!b->name || local_part(b->name) == local_part(name)) return true;
  return false;
}

// Whether a pattern reads nothing that changes within the run, so that a
// node matches it or not whenever it is tried: no current(), and no
// variable but globals (and the run's parameters), whose values the run
// keeps. A name no local binding in force has is a global's. An instruction
// sees the same locals each time it runs, so the answer is the same too.
bool context_free(const XsltTransformState *state, const QuorvelXPathCompiled *pattern) {
  if (!pattern) return true;
  const char *text = quorvel_xpath_compiled_text(pattern);
  if (!text || std::strstr(text, "current(")) return false;
  for (const char *p = std::strchr(text, '$'); p; p = std::strchr(p, '$')) {
    const char *name = ++p;
    while (name_char(*p)) ++p;
    if (p == name || local_in_force(state, std::string_view(name, static_cast<size_t>(p - name)))) return false;
  }
  return true;
}

// The rank of the nearest ancestor of `target` that the from pattern
// matches: a whole count walks back no further. The lowest rank when
// there is no from pattern or no such ancestor.
int64_t from_floor(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *target,
                   const XPathDocRankTable *table) {
  int64_t rank = INT64_MIN;
  if (!instruction->number_from) return rank;
  for (QuorvelNode *node = number_parent(target); node; node = number_parent(node))
    if (node->kind == QUORVEL_NODE_ELEMENT && matches_expression(state, instruction, instruction->number_from, node))
      return doc_rank_lookup(table, node, &rank) ? rank : INT64_MIN;
  return rank;
}

// The level-any count of an element of the run's source, going on from the
// instruction's nearest count of an element before it (or of the same one)
// that counts alike: only the nodes between the two are walked. Each count
// made is kept for the next. Other targets, and those whose count from the
// nearest from match above them walks less, are counted whole.
bool any_level_count_continued(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *target,
                               uint64_t *number) {
  int64_t rank = 0;
  const XPathDocRankTable *table = nullptr;
  bool keep = target->kind == QUORVEL_NODE_ELEMENT && state->run_source &&
              node_public_document(target) == state->run_source && context_free(state, instruction->number_count) &&
              context_free(state, instruction->number_from) && (table = doc_rank_table_current(state->run_source)) &&
              doc_rank_lookup(table, target, &rank);
  if (!keep) return any_level_count(state, instruction, target, target, number);
  XsltAnyLevelCount *slot = xslt_any_level_slot(state, instruction);
  const XsltAnyLevelMark *mark = xslt_any_level_nearest(slot, rank);
  QuorvelNode *from = mark ? mark->target : nullptr;
  // Without a count pattern, nodes count by the target's name: the same
  // name counts the same nodes.
  if (from && from != target &&
      ((!instruction->number_count && !count_matches(instruction, target, from, state)) ||
       mark->rank < from_floor(state, instruction, target, table)))
    from = nullptr;
  bool counted = false;
  if (from == target) {
    *number = mark->number;
    counted = true;
  } else if (from) {
    AnyLevelCount count;
    count.number = mark->number;
    for (QuorvelNode *node = number_following(from); node && !counted; node = number_following(node)) {
      count_in_order(state, instruction, node, target, count);
      counted = node == target;
    }
    *number = count.number;
  }
  if (!counted && !any_level_count(state, instruction, target, target, number)) return false;
  xslt_any_level_note(slot, {rank, target, *number});
  return true;
}

// Level single from XSLT 2.0 on counts a node only inside the nearest
// ancestor-or-self that the from pattern matches (XSLT 3.0 §12.3): with a
// count pattern and a from pattern that matches no node at or above the
// counted one, nothing is numbered. Without a count pattern the node is
// counted, as the W3C XSLT suite expects (number-2803) and other processors
// give; a 1.0 stylesheet counts it too, as 1.0 processors do.
bool counted_under_from(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *counted) {
  if (!instruction->number_from || !instruction->number_count || !state->stylesheet ||
      state->stylesheet->version < 2)
    return true;
  for (QuorvelNode *node = counted; node; node = number_parent(node))
    if (matches_expression(state, instruction, instruction->number_from, node)) return true;
  return false;
}

// The numbers of the context node; false when nothing is to be written.
bool tree_numbers(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                  uint64_t *numbers, size_t *count) {
  *count = 0;
  if (instruction->number_level == 0) {
    for (QuorvelNode *node = context; node; node = number_parent(node)) {
      if (count_matches(instruction, node, context, state)) {
        if (!counted_under_from(state, instruction, node)) return false;
        numbers[(*count)++] = sibling_number(instruction, node, state);
        return true;
      }
      if (matches_expression(state, instruction, instruction->number_from, node)) return false;
    }
    return false;
  }
  if (instruction->number_level == 1) {
    for (QuorvelNode *node = context; node && *count < kNumberMaxValues; node = number_parent(node)) {
      if (count_matches(instruction, node, context, state)) numbers[(*count)++] = sibling_number(instruction, node, state);
      if (matches_expression(state, instruction, instruction->number_from, node)) break;
    }
    for (size_t i = 0; i < *count / 2; ++i) {
      uint64_t swap = numbers[i];
      numbers[i] = numbers[*count - 1 - i];
      numbers[*count - 1 - i] = swap;
    }
    return true;
  }
  // Level any counts the nodes that match the count pattern among the
  // ancestors of the context node and the nodes before it in document
  // order (attributes and namespace nodes only as the context node itself),
  // from the last node the from pattern matches on.
  QuorvelNode *target = context;
  QuorvelNode *own = nullptr;  // the context node when it is an attribute or namespace
  if (target->kind == QUORVEL_NODE_NAMESPACE || target->kind == QUORVEL_NODE_ATTRIBUTE) {
    own = target;
    target = number_parent(target);
    if (!target) {
      numbers[(*count)++] = count_matches(instruction, own, own, state) ? 1 : 0;
      return true;
    }
  }
  uint64_t number = 0;
  if (own ? !any_level_count(state, instruction, target, own, &number)
          : !any_level_count_continued(state, instruction, target, &number))
    return false;
  if (own) {
    // The attribute or namespace node comes after its element.
    if (instruction->number_from && matches_expression(state, instruction, instruction->number_from, own)) number = 0;
    if (count_matches(instruction, own, own, state)) ++number;
  }
  // No node counted: 0 in a 1.0 stylesheet (its list holds the count),
  // nothing from 2.0 on (the list of counted nodes is empty).
  if (number == 0 && state->stylesheet && state->stylesheet->version >= 2) return false;
  numbers[(*count)++] = number;
  return true;
}

bool value_error(XsltTransformState *state, const XsltInstruction *instruction, double v) {
  xslt_fail(state, "XTDE0980: xsl:number: the value %s is not a non-negative integer (line %d)",
            std::isnan(v) ? "NaN" : v < 0 ? "below zero" : "too large", static_cast<int>(instruction->line));
  return false;
}

// Writes text as a literal text instruction would.
void write_text(XsltTransformState *state, QuorvelNode *context, const char *text) {
  XsltInstruction literal{};
  literal.opcode = kXsltText;
  literal.text = const_cast<char *>(text);
  op_text(state, &literal, context);
}

// The number of the value expression: false after writing the whole output
// for a value that is not a countable number (NaN, negative, too large).
bool value_number(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                  uint64_t *number) {
  QuorvelXPathResult *value = xslt_eval(state, instruction->number_value, context);
  if (!value) {
    *number = 1;
    return true;
  }
  double v = xpath_to_number(value);
  if (std::isnan(v)) {
    xslt_release_value(value);
    write_text(state, context, "NaN");
    return false;
  }
  if (v < 0) {
    xslt_release_value(value);
    write_text(state, context, "0");
    return false;
  }
  // 2^64 and above cannot be counted: a finite value is written as its
  // integer digits, infinity as string() writes it.
  if (beyond_counting(v)) {
    char digits[400];
    char *text = std::isinf(v) || std::snprintf(digits, sizeof digits, "%.0f", std::round(v)) >= int(sizeof digits)
                     ? xpath_to_string(value)
                     : qv::rt_strdup(digits);
    xslt_release_value(value);
    if (text) write_text(state, context, text);
    qv::rt_free(text);
    return false;
  }
  xslt_release_value(value);
  *number = static_cast<uint64_t>(v + 0.5);
  return true;
}

// The numbers of a 2.0 or later stylesheet: each a count when it fits 64
// bits, else its decimal digits (owned) in `wide`.
struct ValueNumbers {
  uint64_t numbers[kNumberMaxValues];
  char *wide[kNumberMaxValues] = {};
  size_t count = 0;

  ValueNumbers() = default;
  ValueNumbers(const ValueNumbers &) = delete;
  ValueNumbers &operator=(const ValueNumbers &) = delete;
  ~ValueNumbers() {
    for (char *digits : wide) qv::rt_free(digits);
  }

  // Appends a non-negative integer given by its canonical digits (taken
  // over); false when the list is full.
  bool add_digits(char *digits) {
    if (count >= kNumberMaxValues) {
      qv::rt_free(digits);
      return false;
    }
    const char *end = digits + std::strlen(digits);
    uint64_t small = 0;
    const auto read = std::from_chars(digits, end, small);
    numbers[count] = small;
    if (read.ec == std::errc() && read.ptr == end) {
      qv::rt_free(digits);
    } else {
      wide[count] = digits;
    }
    ++count;
    return true;
  }
};

bool out_of_memory(XsltTransformState *state) {
  xslt_fail(state, "xsl:number: out of memory");
  return false;
}

// An integer or decimal (its exact text) rounded as fn:round does, every
// digit kept; false after failing the run for a value below zero.
bool add_exact(XsltTransformState *state, const XsltInstruction *instruction, const char *exact, ValueNumbers *list) {
  // An integer of 64 bits, the common case (position(), count()), is taken
  // as it is.
  const size_t length = std::strlen(exact);
  uint64_t small = 0;
  const auto read = std::from_chars(exact, exact + length, small);
  if (read.ec == std::errc() && read.ptr == exact + length) {
    if (list->count < kNumberMaxValues) list->numbers[list->count++] = small;
    return true;
  }
  char *rounded = nullptr;
  switch (xpath_big_decimal_round(exact, 0, DecimalRounding::kHalfUp, &rounded)) {
    case BigIntegerStatus::kOk:
      break;
    case BigIntegerStatus::kNoMemory:
      return out_of_memory(state);
    default:
      return value_error(state, instruction, HUGE_VAL);
  }
  if (rounded[0] == '-') {
    qv::rt_free(rounded);
    return value_error(state, instruction, -1);
  }
  list->add_digits(rounded);
  return true;
}

// A double or untyped value: rounded as fn:round does; one of 2^64 or more
// by the exact digits of the double. False after failing the run for NaN,
// an infinity or a value below zero.
bool add_double(XsltTransformState *state, const XsltInstruction *instruction, double v, ValueNumbers *list) {
  if (std::isnan(v) || std::isinf(v) || v < -0.5) return value_error(state, instruction, v);
  const double rounded = std::floor(v + 0.5);
  if (!beyond_counting(v)) {
    if (list->count < kNumberMaxValues) list->numbers[list->count++] = static_cast<uint64_t>(rounded);
    return true;
  }
  char digits[400];
  if (std::snprintf(digits, sizeof digits, "%.0f", rounded) >= static_cast<int>(sizeof digits))
    return value_error(state, instruction, v);
  char *copy = qv::rt_strdup(digits);
  if (copy == nullptr) return out_of_memory(state);
  list->add_digits(copy);
  return true;
}

// The numbers of the value expression in a 2.0 or later stylesheet: each
// item of the sequence rounded to an integer, integers and decimals by
// their digits, never through a double; false after failing the run
// (XTDE0980) for an item that is no non-negative number, or after writing
// a single infinity.
bool value_numbers(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                   ValueNumbers *list) {
  QuorvelXPathResult *value = xslt_eval(state, instruction->number_value, context);
  if (!value) return false;
  if (value->kind != QUORVEL_XPATH_NODESET) {
    char buffer[48];
    bool integer = false;
    const char *exact = xpath_exact_operand_text(value, buffer, &integer);
    double v = xpath_to_number(value);
    if (exact == nullptr && std::isinf(v) && v > 0) {
      xslt_release_value(value);
      uint64_t ignored = 0;
      return value_number(state, instruction, context, &ignored);
    }
    const bool ok = exact != nullptr ? add_exact(state, instruction, exact, list) : add_double(state, instruction, v, list);
    xslt_release_value(value);
    return ok;
  }
  const XPathNodeArray *items = value->value.nodes;
  bool ok = true;
  for (uint64_t i = 0; ok && items && i < items->count && list->count < kNumberMaxValues; ++i) {
    const QuorvelNode *item = items->items[i];
    if (xpath_item_is_marker(item)) continue;
    const char *exact = item->kind == QUORVEL_NODE_ITEM ? xpath_exact_carrier_digits(as_carrier(item)->text) : nullptr;
    if (exact != nullptr) {
      ok = add_exact(state, instruction, exact, list);
      continue;
    }
    char *text = get_node_text(items->items[i]);
    double v = text ? xpath_text_to_number(text, true) : NAN;
    qv::rt_free(text);
    ok = add_double(state, instruction, v, list);
  }
  xslt_release_value(value);
  return ok;
}

// A number moved by start-at: by its digits when it or the result leaves
// 64 bits; false when memory runs out.
bool shift_number(ValueNumbers *list, size_t i, int64_t start) {
  const bool small = list->wide[i] == nullptr && list->numbers[i] <= static_cast<uint64_t>(INT64_MAX / 2) &&
                     start < INT64_MAX / 2 && start > INT64_MIN / 2;
  if (small) {
    const int64_t shifted = static_cast<int64_t>(list->numbers[i]) + start - 1;
    list->numbers[i] = shifted > 0 ? static_cast<uint64_t>(shifted) : 0;
    return true;
  }
  char own[24], by[24];
  *std::to_chars(own, own + sizeof own - 1, list->numbers[i]).ptr = '\0';
  *std::to_chars(by, by + sizeof by - 1, start).ptr = '\0';
  char *plus = nullptr, *shifted = nullptr;
  const bool ok = xpath_big_integer_arith(DecimalOp::kAdd, list->wide[i] ? list->wide[i] : own, by, &plus) ==
                      BigIntegerStatus::kOk &&
                  xpath_big_integer_arith(DecimalOp::kSubtract, plus, "1", &shifted) == BigIntegerStatus::kOk;
  qv::rt_free(plus);
  if (!ok) return false;
  qv::rt_free(list->wide[i]);
  list->wide[i] = nullptr;
  if (shifted[0] == '-') {
    qv::rt_free(shifted);
    list->numbers[i] = 0;
    return true;
  }
  // Put back in its place: add_digits appends at the end.
  const size_t count = list->count;
  list->count = i;
  list->add_digits(shifted);
  list->count = count;
  return true;
}

// start-at: the first number of each level, as a list of integers whose
// last one serves the levels beyond it; false after failing the run when
// memory runs out.
bool apply_start_at(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                    ValueNumbers *list) {
  if (!instruction->number_start_at) return true;
  char *text = eval_avt(state, instruction->number_start_at, context);
  if (!text) return out_of_memory(state);
  const char *p = text;
  int64_t start = 1;
  bool ok = true;
  for (size_t i = 0; ok && i < list->count; ++i) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (*p) {
      char *end = nullptr;
      long long read = std::strtoll(p, &end, 10);
      if (end != p) start = read;
      p = end != p ? end : p + 1;
    }
    ok = shift_number(list, i, start);
  }
  qv::rt_free(text);
  return ok || out_of_memory(state);
}

// The format text after value templates and letter-value; an owned copy,
// NULL when memory runs out.
char *format_text(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context) {
  const char *written = instruction->number_format ? instruction->number_format : "1";
  char *text = nullptr;
  if (std::strchr(written, '{')) text = eval_avt(state, written, context);
  if (!text) text = qv::rt_strdup(written);
  if (!text) return nullptr;
  if (instruction->letter_value && std::strcmp(instruction->letter_value, "alphabetic") == 0 &&
      std::strchr(text, 'i')) {
    for (char *p = text; *p; ++p) {
      if (*p == 'i') *p = 'a';
      if (*p == 'I') *p = 'A';
    }
  }
  return text;
}

// The node to number: the one the select expression gives, else the
// context node; NULL after failing the run for anything but one node.
QuorvelNode *numbered_node(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context) {
  if (!instruction->select) return context;
  QuorvelXPathResult *value = xslt_eval(state, instruction->select, context);
  if (!value) return nullptr;
  QuorvelNode *node = nullptr;
  if (value->kind == QUORVEL_XPATH_NODESET && value->value.nodes && value->value.nodes->count == 1 &&
      !xpath_item_is_marker(value->value.nodes->items[0]))
    node = value->value.nodes->items[0];
  xslt_release_value(value);
  if (!node) xslt_fail(state, "XTTE1000: xsl:number: the select expression must give exactly one node");
  return node;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_number) {
  ValueNumbers list;
  const bool version_2 = state->stylesheet && state->stylesheet->version >= 2 && !instruction->backwards_compatible;
  if (instruction->number_value) {
    if (version_2) {
      if (!value_numbers(state, instruction, context, &list)) return state->failed ? -1 : 0;
    } else {
      if (!value_number(state, instruction, context, &list.numbers[0])) return 0;
      list.count = 1;
    }
  } else {
    if (version_2 && !instruction->select && (!context || context->kind == QUORVEL_NODE_ITEM)) {
      xslt_fail(state, "XTTE0990: xsl:number: there is no context node to number (line %d)",
                static_cast<int>(instruction->line));
      return -1;
    }
    QuorvelNode *numbered = numbered_node(state, instruction, context);
    if (!numbered) return 0;
    // From 2.0 on, no node counted is an empty list, written as the
    // format's prefix and suffix.
    if (!tree_numbers(state, instruction, numbered, list.numbers, &list.count) && !version_2) return 0;
  }
  if (!apply_start_at(state, instruction, context, &list)) return -1;
  char *text = format_text(state, instruction, context);
  if (!text) {
    xslt_fail(state, "xsl:number: out of memory");
    return 0;
  }
  NumberFormat format;
  number_format_parse(text, &format);
  qv::rt_free(text);
  format.british_words = version_2 ? 1 : 0;
  // A format without a token writes its text both before and after the
  // number (2.0 and later).
  if (version_2 && format.default_token)
    std::memcpy(format.tokens[0].separator, format.prefix, sizeof format.prefix);
  int32_t grouping_size = instruction->grouping_size;
  if (instruction->number_grouping_size && std::strchr(instruction->number_grouping_size, '{')) {
    char *size_text = eval_avt(state, instruction->number_grouping_size, context);
    grouping_size = size_text ? static_cast<int32_t>(std::atoi(size_text)) : 0;
    qv::rt_free(size_text);
  }
  // Grouping needs both attributes; either alone is ignored.
  char *separator = nullptr;
  if (instruction->grouping_separator && grouping_size > 0) {
    separator = eval_avt(state, instruction->grouping_separator, context);
    if (!separator) {
      xslt_fail(state, "xsl:number: out of memory");
      return 0;
    }
  }
  bool ordinal = false;
  if (instruction->number_ordinal) {
    char *ordinal_text = eval_avt(state, instruction->number_ordinal, context);
    ordinal = ordinal_text && *ordinal_text && std::strcmp(ordinal_text, "no") != 0;
    qv::rt_free(ordinal_text);
  }
  char out[kNumberOutputMax + 1];
  number_format_write_wide(&format, list.numbers, list.wide, list.count, grouping_size, separator, ordinal, out);
  qv::rt_free(separator);
  write_text(state, context, out);
  return 0;
}
