// The tree-walking evaluator: dispatch by node kind, literals, variable
// references, filters over values and steps standing on their own.
#include <charconv>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/stack_guard.h"
#include "xpath/values/effective_boolean.h"
#include "xpath/eval/variable_names.h"
#include "xpath/context/axes.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/values/carrier_text.h"
#include "xpath/context/language_rules.h"
#include "xpath/index/join_index.h"
#include "xpath/index/ordered_sets.h"
#include "xpath/context/operators.h"
#include "xpath/values/big_integer.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

namespace {

QuorvelXPathResult *number_literal(const XPathEvalContext *ctx, const XPathAstNode *node) {
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_NUMBER);
  if (result == nullptr) return nullptr;
  result->value.number = node->number;
  // The library's own copy of the type name: the tree may be freed (an
  // evicted cache entry) while the caller still holds the result.
  result->type_name = node->text != nullptr ? xq_atomic_type_stable(node->text) : nullptr;
  if (node->text == nullptr && node->second_text != nullptr) {
    if (!xpath_later_rules(ctx)) return result;
    // An integer of more digits than a double holds exactly.
    int64_t exact = 0;
    const char *digits = node->second_text, *end = digits + std::strlen(digits);
    auto parsed = std::from_chars(digits, end, exact);
    if (parsed.ec == std::errc() && parsed.ptr == end) {
      result->integer_flag = 1;
      result->exact_integer = exact;
      return result;
    }
    char *wide = xpath_big_integer_canonical(digits);
    if (wide == nullptr) return result;
    xpath_result_free(result);
    result = xpath_integer_text_result(wide);
    qv::rt_free(wide);
    return result;
  }
  if (node->second_text != nullptr && !(result->lexical = qv::rt_strdup(node->second_text))) {
    xpath_result_free(result);
    return nullptr;
  }
  return result;
}

QuorvelXPathResult *string_literal(const XPathAstNode *node) {
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_STRING);
  if (result == nullptr) return nullptr;
  // A failed copy fails the call: an empty string would be a wrong value.
  result->value.string = qv::rt_strdup(node->text ? node->text : "");
  if (result->value.string == nullptr) {
    xpath_result_free(result);
    return nullptr;
  }
  return result;
}

// Sets from this size on are checked for document order when first read
// (the verdict stays on the variable's array), so that set operations on
// the copies merge and search instead of sorting and scanning.
constexpr uint64_t kNoteOrderFrom = 32;

XPathNodeArray *copy_variable_set(XPathNodeArray *stored) {
  if (stored == nullptr || stored->count == 0) return xpath_nodeset_new();
  if (stored->owns_attributes || stored->owns_namespaces || stored->owns_carriers)
    return xpath_nodeset_deep_copy(stored);
  if (stored->count >= kNoteOrderFrom) xpath_nodeset_known_ordered(stored, false);
  XPathNodeArray *copy = xpath_nodeset_new_with_capacity(stored->count);
  if (copy != nullptr) {
    for (uint64_t i = 0; i < stored->count; ++i) xpath_nodeset_add(copy, stored->items[i]);
    xpath_nodeset_share_verdict(copy, stored);
  }
  return copy;
}

QuorvelXPathResult *variable_value(XPathEvalContext *ctx, const XPathAstNode *node) {
  const char *name = node->text ? node->text : "";
  if (ctx->variables == nullptr) {
    xpath_context_error(ctx, "Variable '%s' not found (no variable set provided)", name);
    return nullptr;
  }
  const XPathVariableEntry *entry = xpath_variable_lookup(ctx, node->text);
  if (entry == nullptr) {
    xpath_context_error(ctx, "XPST0008: Undefined variable: %s", name);
    return nullptr;
  }
  QuorvelXPathResult *result = nullptr;
  switch (entry->kind) {
    case XPATH_VAR_BOOLEAN:
      if ((result = xpath_result_new(QUORVEL_XPATH_BOOLEAN))) result->value.boolean = entry->value.boolean;
      break;
    case XPATH_VAR_NUMBER:
      if ((result = xpath_result_new(QUORVEL_XPATH_NUMBER))) {
        result->value.number = entry->value.number;
        if (entry->double_typed && xpath_later_rules(ctx)) result->type_name = xq_atomic_type_stable("xs:double");
      }
      break;
    case XPATH_VAR_STRING:
      if ((result = xpath_result_new(QUORVEL_XPATH_STRING))) {
        result->value.string = qv::rt_strdup(entry->value.string ? entry->value.string : "");
        if (result->value.string == nullptr) {
          xpath_result_free(result);
          result = nullptr;
        }
      }
      break;
    case XPATH_VAR_NODESET:
      if ((result = xpath_result_new(QUORVEL_XPATH_NODESET))) {
        result->value.nodes = copy_variable_set(entry->value.nodes);
        if (result->value.nodes == nullptr) {
          xpath_result_free(result);
          result = nullptr;
        }
      }
      break;
    default:
      xpath_context_error(ctx, "Unsupported variable type for: %s", name);
      break;
  }
  return result;
}

// A filter over a value that is not a node array: the value is a sequence
// of one item, which each predicate keeps or drops.
QuorvelXPathResult *filter_single_value(XPathEvalContext *ctx, const XPathAstNode *node, QuorvelXPathResult *value) {
  for (uint64_t p = 1; p < node->child_count; ++p) {
    const XPathAstNode *predicate = node->children[p];
    bool keep;
    if (predicate != nullptr && predicate->kind == XPATH_AST_NUMBER) {
      keep = predicate->number == 1.0;
    } else {
      QuorvelNode *saved_node = ctx->context_node;
      uint64_t saved_position = ctx->position;
      uint64_t saved_size = ctx->size;
      void *saved_item = ctx->context_item;
      // The value itself is the context item, as an item of a sequence is.
      QuorvelNode *item = xpath_value_carrier(ctx, value);
      if (item == nullptr) {
        xpath_result_free(value);
        return nullptr;
      }
      ctx->context_node = item;
      ctx->position = 1;
      ctx->size = 1;
      bool hard = false;
      QuorvelXPathResult *verdict = xpath_evaluate_operand(ctx, predicate, &hard);
      ctx->context_node = saved_node;
      ctx->position = saved_position;
      ctx->size = saved_size;
      ctx->context_item = saved_item;
      if (!hard && verdict != nullptr && xpath_ebv_refused(ctx, verdict, "a predicate")) hard = true;
      keep = !hard && verdict != nullptr && xpath_predicate_accepts(verdict, 1);
      xpath_result_free(verdict);
      xpath_nodeset_dispose_node(item);
      if (hard) {
        xpath_result_free(value);
        return nullptr;
      }
    }
    if (!keep) {
      xpath_result_free(value);
      QuorvelXPathResult *empty = xpath_result_new(QUORVEL_XPATH_NODESET);
      if (empty == nullptr) return nullptr;
      empty->value.nodes = xpath_nodeset_new();
      if (empty->value.nodes == nullptr) {
        xpath_result_free(empty);
        return nullptr;
      }
      empty->value.nodes->sequence = 1;
      return empty;
    }
  }
  return value;
}

// `$v[N]`, N a number or a variable holding one, over a variable bound to
// a sequence: the item at that position is copied out of the stored set,
// not the whole set first (an index loop over a long sequence would copy
// it once per access). NULL with *answered false when the shortcut does
// not apply. Kept out of line: filter() lies on the path of every nested
// call, and this one's locals would widen its frame.
[[gnu::noinline]] QuorvelXPathResult *variable_item_at(XPathEvalContext *ctx, const XPathAstNode *node,
                                                       bool *answered) {
  *answered = false;
  if (node->child_count < 2 || node->children[0]->kind != XPATH_AST_VARIABLE || ctx->variables == nullptr)
    return nullptr;
  const XPathVariableEntry *entry = xpath_variable_lookup(ctx, node->children[0]->text);
  if (entry == nullptr || entry->kind != XPATH_VAR_NODESET || entry->value.nodes == nullptr) return nullptr;
  double wanted = 0;
  if (!xpath_fixed_position(ctx, node->children[1], &wanted)) return nullptr;
  const XPathNodeArray *stored = entry->value.nodes;
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_NODESET);
  if (result == nullptr || (result->value.nodes = xpath_nodeset_new()) == nullptr) {
    xpath_result_free(result);
    return nullptr;
  }
  *answered = true;
  result->value.nodes->sequence = stored->sequence;
  bool whole = wanted >= 1 && wanted <= static_cast<double>(stored->count) &&
               wanted == static_cast<double>(static_cast<uint64_t>(wanted));
  if (whole) {
    QuorvelNode *item = stored->items[static_cast<uint64_t>(wanted) - 1];
    bool live = !xpath_item_is_marker(item) &&
                (item->kind != QUORVEL_NODE_ATTRIBUTE || reinterpret_cast<const XPathAttributeNode *>(item)->owner);
    if (live && !xpath_nodeset_add_item_copy(result->value.nodes, item)) {
      xpath_result_free(result);
      return nullptr;
    }
  }
  if (node->child_count > 2 && result->value.nodes->count > 0 &&
      apply_predicates(ctx, result->value.nodes, node->children + 2, node->child_count - 2) == nullptr) {
    xpath_result_free(result);
    return nullptr;
  }
  return result;
}

// Filters the value of a filter's base by the predicates given (the
// filter's own, or more): the first may be answered by a join table.
QuorvelXPathResult *filter_value(XPathEvalContext *ctx, const XPathAstNode *node, QuorvelXPathResult *value,
                                 XPathAstNode *const *predicates, size_t count) {
  if (value == nullptr) return nullptr;
  if (value->kind == QUORVEL_XPATH_NODESET && value->value.nodes != nullptr) {
    XPathJoinOutcome join =
        count > 0 ? xpath_join_filter(ctx, predicates[0], value->value.nodes) : XPathJoinOutcome::kNotAnswered;
    size_t first = join == XPathJoinOutcome::kAnswered ? 1 : 0;
    if (join == XPathJoinOutcome::kFailed ||
        (count > first && apply_predicates(ctx, value->value.nodes, predicates + first, count - first) == nullptr)) {
      xpath_result_free(value);
      return nullptr;
    }
    return value;
  }
  return filter_single_value(ctx, node, value);
}

// `E[p][k]` with a whole number k: the parser nests one filter per
// predicate, and the inner filter E[p] would test every item of E. Its base
// is filtered by p and k together instead, so that p stops at its k-th
// survivor. NULL with *taken false when the shape is another.
QuorvelXPathResult *filter_to_position(XPathEvalContext *ctx, const XPathAstNode *node, bool *taken) {
  constexpr size_t kMostPredicates = 8;
  *taken = false;
  const XPathAstNode *inner = node->children[0];
  if (node->child_count != 2 || node->children[1]->kind != XPATH_AST_NUMBER || inner->kind != XPATH_AST_FILTER ||
      inner->child_count < 2 || inner->child_count > kMostPredicates ||
      inner->children[1]->kind == XPATH_AST_NUMBER || inner->children[1]->kind == XPATH_AST_VARIABLE)
    return nullptr;
  QuorvelXPathResult *value = evaluate_expr(ctx, inner->children[0]);
  *taken = true;
  if (value == nullptr) return nullptr;
  if (value->kind != QUORVEL_XPATH_NODESET || value->value.nodes == nullptr) {
    value = filter_single_value(ctx, inner, value);
    return filter_value(ctx, node, value, node->children + 1, 1);
  }
  XPathAstNode *predicates[kMostPredicates];
  size_t count = 0;
  for (uint64_t i = 1; i < inner->child_count; ++i) predicates[count++] = inner->children[i];
  predicates[count++] = node->children[1];
  return filter_value(ctx, inner, value, predicates, count);
}

QuorvelXPathResult *filter(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->child_count == 0) return nullptr;
  bool answered = false;
  QuorvelXPathResult *picked = variable_item_at(ctx, node, &answered);
  if (answered || picked != nullptr) return picked;
  QuorvelXPathResult *positioned = filter_to_position(ctx, node, &answered);
  if (answered) return positioned;
  return filter_value(ctx, node, evaluate_expr(ctx, node->children[0]), node->children + 1, node->child_count - 1);
}

QuorvelXPathResult *lone_step(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (!xpath_focus_is_node(ctx, node, "a step")) return nullptr;
  XPathNodeArray *input = xpath_nodeset_new();
  if (input == nullptr) return nullptr;
  xpath_nodeset_add(input, ctx->context_node);
  QuorvelXPathResult *result = evaluate_step(ctx, node, input);
  xpath_nodeset_free(input);
  return result;
}

QuorvelXPathResult *dispatch(XPathEvalContext *ctx, const XPathAstNode *node) {
  switch (node->kind) {
    case XPATH_AST_PATH:
    case XPATH_AST_ABSOLUTE_PATH:
    case XPATH_AST_RELATIVE_PATH:
      return evaluate_location_path(ctx, node);
    case XPATH_AST_STEP:
      return lone_step(ctx, node);
    case XPATH_AST_FILTER:
      return filter(ctx, node);
    case XPATH_AST_FUNCTION_CALL:
      return evaluate_function_call_impl(ctx, node);
    case XPATH_AST_NUMBER:
      return number_literal(ctx, node);
    case XPATH_AST_STRING:
      return string_literal(node);
    case XPATH_AST_VARIABLE:
      return variable_value(ctx, node);
    case XPATH_AST_OPERATOR:
      return evaluate_operator(ctx, node);
    default:
      xpath_context_error(ctx, "Unsupported AST node type: %d", static_cast<int>(node->kind));
      return nullptr;
  }
}

}  // namespace

QuorvelXPathResult *evaluate_expr(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (ctx == nullptr || node == nullptr) return nullptr;
  if (!qv::stack_left()) {
    xpath_context_error(ctx, "XPath expression nested too deeply for the thread's stack (%u levels)", ctx->depth);
    return nullptr;
  }
  ++ctx->depth;
  QuorvelXPathResult *result = dispatch(ctx, node);
  --ctx->depth;
  return result;
}
