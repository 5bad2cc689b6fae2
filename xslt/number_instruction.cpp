// xsl:number: one number from the value expression, or the numbers of the
// context node in the source tree (levels single, multiple and any, with
// count and from patterns), formatted with the format tokens and written as
// literal text.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/document.h"
#include "core/element.h"
#include "core/node.h"
#include "core/tree_walk.h"
#include "xpath/conversions.h"
#include "xpath/pseudo_node.h"
#include "xpath/result.h"
#include "xslt/engine.h"
#include "xslt/number_format.h"

namespace {

// The parent in the numbering sense: an attribute's or namespace node's
// element, else the tree parent; NULL above the top.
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
  return node_get_parent(node);
}

bool same_text(const char *a, const char *b) {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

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
    case QUORVEL_NODE_ATTRIBUTE:
      return same_text(as_attribute_node(node)->name, as_attribute_node(reference)->name);
    case QUORVEL_NODE_ELEMENT:
      return same_text(element_local_name(reinterpret_cast<QuorvelElement *>(node)),
                       element_local_name(reinterpret_cast<QuorvelElement *>(reference)));
    default:
      return 1;
  }
}

// 1-based place of an attribute in its element's list, 1 when not found.
uint64_t attribute_position(QuorvelNode *node) {
  XPathAttributeNode *attribute = as_attribute_node(node);
  if (!attribute->owner || !attribute->name) return 1;
  uint64_t place = 1;
  for (QuorvelAttribute *a = quorvel_element_first_attribute(attribute->owner); a; a = quorvel_attribute_next(a)) {
    if (same_text(quorvel_attribute_get_name(a), attribute->name)) return place;
    ++place;
  }
  return 1;
}

uint64_t sibling_number(const XsltInstruction *instruction, QuorvelNode *node, XsltTransformState *state) {
  if (node->kind == QUORVEL_NODE_NAMESPACE) return 1;
  if (node->kind == QUORVEL_NODE_ATTRIBUTE) return attribute_position(node);
  QuorvelNode *parent = number_parent(node);
  if (!parent) return 1;
  uint64_t number = 1;
  for (QuorvelNode *child = quorvel_node_first_child_internal(parent); child;
       child = quorvel_node_get_next_sibling(child)) {
    if (child == node) break;
    if (child->kind == QUORVEL_NODE_ELEMENT && count_matches(instruction, child, node, state)) ++number;
  }
  return number;
}

// Level any: whether a walked node other than an element counts. A count
// pattern whose text names no test that such a node can pass ("node()",
// "text()", "comment()", "processing-instruction(") is not evaluated for it;
// any other is matched in full, as for elements.
bool other_kind_counts(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *walked,
                       QuorvelNode *context) {
  if (!instruction->number_count) return walked->kind == context->kind;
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

// The numbers of the context node; false when nothing is to be written.
bool tree_numbers(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context,
                  uint64_t *numbers, size_t *count) {
  *count = 0;
  if (instruction->number_level == 0) {
    for (QuorvelNode *node = context; node; node = number_parent(node)) {
      if (count_matches(instruction, node, context, state)) {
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
  QuorvelNode *target = context;
  if (target->kind == QUORVEL_NODE_NAMESPACE) {
    target = number_parent(target);
    if (!target) return false;
  }
  if (target->kind == QUORVEL_NODE_ATTRIBUTE) {
    numbers[(*count)++] = attribute_position(target);
    return true;
  }
  // Counting runs over the tree the node belongs to: the source, a
  // document read by document(), or a result tree fragment.
  QuorvelNode *top = target;
  for (QuorvelNode *up = number_parent(top); up; up = number_parent(up)) top = up;
  // The nodes that match the count pattern up to the context node itself
  // (which counts only when it matches too; none gives 0), from the last
  // node the from pattern matches on.
  uint64_t number = 0;
  for (QuorvelNode *node = top; node; node = tree_next_preorder(node, top)) {
    if (node->kind == QUORVEL_NODE_DOCUMENT || node->kind == QUORVEL_NODE_ITEM) continue;
    // Counting starts again at each node the from pattern matches, the
    // context node included; that node itself counts when it matches the
    // count pattern.
    if (instruction->number_from && node->kind == QUORVEL_NODE_ELEMENT &&
        matches_expression(state, instruction, instruction->number_from, node))
      number = 0;
    bool counts = node->kind == QUORVEL_NODE_ELEMENT ? count_matches(instruction, node, target, state) != 0
                                                      : other_kind_counts(state, instruction, node, target);
    if (counts) ++number;
    if (node == target) {
      numbers[(*count)++] = number;
      return true;
    }
  }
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
  if (v + 0.5 >= 18446744073709551616.0) {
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

}  // namespace

QUORVEL_XSLT_HANDLER(op_number) {
  uint64_t numbers[kNumberMaxValues];
  size_t count = 0;
  if (instruction->number_value) {
    if (!value_number(state, instruction, context, &numbers[0])) return 0;
    count = 1;
  } else {
    if (!tree_numbers(state, instruction, context, numbers, &count)) return 0;
    if (instruction->start_at != 0)
      for (size_t i = 0; i < count; ++i) numbers[i] = numbers[i] + static_cast<uint64_t>(instruction->start_at) - 1;
  }
  char *text = format_text(state, instruction, context);
  if (!text) {
    xslt_fail(state, "xsl:number: out of memory");
    return 0;
  }
  NumberFormat format;
  number_format_parse(text, &format);
  qv::rt_free(text);
  // Grouping needs both attributes; either alone is ignored.
  char *separator = nullptr;
  if (instruction->grouping_separator && instruction->grouping_size > 0) {
    separator = eval_avt(state, instruction->grouping_separator, context);
    if (!separator) {
      xslt_fail(state, "xsl:number: out of memory");
      return 0;
    }
  }
  char out[kNumberOutputMax + 1];
  number_format_write(&format, numbers, count, instruction->grouping_size, separator, out);
  qv::rt_free(separator);
  write_text(state, context, out);
  return 0;
}
