// Predicates over a node set: each filters the set in place, with the
// position and size of the items that survived the previous predicate.
#include <cstdint>

#include "xpath/values/effective_boolean.h"
#include "xpath/context/axes.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/result.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/conversions.h"
#include "xpath/values/number_text.h"

namespace {

// The number a one-item set holding a numeric carrier (decimal, float,
// double or number, of a derived type too) stands for.
bool carrier_number(const QuorvelXPathResult *value, double *number) {
  if (value->kind != QUORVEL_XPATH_NODESET) return false;
  const XPathNodeArray *set = value->value.nodes;
  if (set == nullptr || set->count != 1) return false;
  auto *item = static_cast<const QuorvelNode *>(set->items[0]);
  if (reinterpret_cast<uintptr_t>(item) <= 4095 || item->kind != QUORVEL_NODE_ITEM) return false;
  const char *text = reinterpret_cast<const XPathItemCarrier *>(item)->text;
  if (carrier_derived_code(text) != 0) text += kCarrierDerivedMarkLength;
  if (text == nullptr || text[0] != kCarrierMark ||
      (text[1] != kCarrierDecimal && text[1] != kCarrierFloat && text[1] != kCarrierNumber &&
       text[1] != kCarrierDouble))
    return false;
  if (text[1] == 'F' && (text[2] == 'R' || (text[2] == 'N' && text[3] == '\x02'))) return false;
  size_t used = 0;
  *number = xpath_read_double(text + 2, &used);
  return true;
}

// Frees a dropped item when the set owns items of its kind.
void drop_item(XPathNodeArray *set, QuorvelNode *item) {
  if (reinterpret_cast<uintptr_t>(item) <= 4095) return;
  bool owned = (item->kind == QUORVEL_NODE_ATTRIBUTE && set->owns_attributes) ||
               (item->kind == QUORVEL_NODE_NAMESPACE && set->owns_namespaces) ||
               (item->kind == QUORVEL_NODE_ITEM && set->owns_carriers);
  if (owned) xpath_nodeset_dispose_node(item);
}

// Whether the predicate keeps the item. A predicate that fails sets *hard
// (its message stays in the context), and the whole filtering fails.
bool keeps(XPathEvalContext *ctx, const XPathAstNode *predicate, QuorvelNode *item, uint64_t position,
           uint64_t size, bool *hard) {
  QuorvelNode *saved_node = ctx->context_node;
  uint64_t saved_position = ctx->position;
  uint64_t saved_size = ctx->size;
  void *saved_item = ctx->context_item;
  ctx->context_node = item;
  ctx->context_item = item;
  ctx->position = position;
  ctx->size = size;
  QuorvelXPathResult *value = xpath_evaluate_operand(ctx, predicate, hard);
  ctx->context_node = saved_node;
  ctx->position = saved_position;
  ctx->size = saved_size;
  ctx->context_item = saved_item;
  if (value == nullptr) return false;
  if (xpath_ebv_refused(ctx, value, "a predicate")) {
    *hard = true;
    xpath_result_free(value);
    return false;
  }
  bool kept = xpath_predicate_accepts(value, position);
  xpath_result_free(value);
  return kept;
}

// Whether an item can pass a predicate at all: markers and attributes
// whose owner is gone never do.
bool eligible(const QuorvelNode *item) {
  if (xpath_item_is_marker(item)) return false;
  return item->kind != QUORVEL_NODE_ATTRIBUTE ||
         reinterpret_cast<const XPathAttributeNode *>(item)->owner != nullptr;
}

// A number literal as predicate keeps the one item at that position: the
// item is picked out directly, and the others are only visited when the
// set owns pseudo-nodes that must be freed.
void keep_position(XPathNodeArray *set, double wanted) {
  uint64_t n = set->count;
  bool whole = wanted >= 1 && wanted <= static_cast<double>(n) &&
               wanted == static_cast<double>(static_cast<uint64_t>(wanted));
  uint64_t at = whole ? static_cast<uint64_t>(wanted) - 1 : n;
  QuorvelNode *chosen = at < n && eligible(set->items[at]) ? set->items[at] : nullptr;
  if (set->owns_attributes || set->owns_namespaces || set->owns_carriers)
    for (uint64_t i = 0; i < n; ++i)
      if (set->items[i] != chosen) drop_item(set, set->items[i]);
  if (chosen) set->items[0] = chosen;
  set->count = chosen ? 1 : 0;
}

// How many survivors of predicate p are ever looked at: when the next
// predicate is a whole number k, only the first k items p keeps (the k-th is
// the one the next keeps); otherwise every item. Each item is decided on its
// own, with its position and the size of the whole set, so the items after
// the k-th survivor are dropped unseen (`key('k', $v)[cond][1]`). Only
// under the XPath 1.0 rules, where a predicate that can be evaluated for
// one item raises no error for another: under the later rules an item
// after the k-th may raise a type error, which callers still see.
uint64_t survivors_needed(const XPathEvalContext *ctx, XPathAstNode *const *predicates, size_t p, size_t count) {
  if (p + 1 >= count || xpath_later_rules(ctx)) return UINT64_MAX;
  const XPathAstNode *next = predicates[p + 1];
  if (next == nullptr || next->kind != XPATH_AST_NUMBER || !(next->number >= 1 && next->number < 1e15) ||
      next->number != static_cast<double>(static_cast<uint64_t>(next->number)))
    return UINT64_MAX;
  return static_cast<uint64_t>(next->number);
}

}  // namespace

void xpath_keep_position(XPathNodeArray *set, double wanted) { keep_position(set, wanted); }

bool xpath_fixed_position(XPathEvalContext *ctx, const XPathAstNode *predicate, double *wanted) {
  if (predicate == nullptr) return false;
  if (predicate->kind == XPATH_AST_NUMBER) {
    *wanted = predicate->number;
    return true;
  }
  if (predicate->kind != XPATH_AST_VARIABLE) return false;
  bool hard = false;
  QuorvelXPathResult *value = xpath_evaluate_operand(ctx, predicate, &hard);
  if (value == nullptr) return false;
  bool numeric = value->kind == QUORVEL_XPATH_NUMBER;
  if (numeric)
    *wanted = value->value.number;
  else
    numeric = carrier_number(value, wanted);
  xpath_result_free(value);
  return numeric;
}

bool xpath_predicate_accepts(const QuorvelXPathResult *value, uint64_t position) {
  double number;
  if (value->kind == QUORVEL_XPATH_NUMBER) return value->value.number == static_cast<double>(position);
  if (carrier_number(value, &number)) return number == static_cast<double>(position);
  return xpath_to_boolean(value) != 0;
}

XPathNodeArray *apply_predicates(XPathEvalContext *ctx, XPathNodeArray *set, XPathAstNode *const *predicates,
                                 size_t count) {
  if (set == nullptr) return set;
  for (size_t p = 0; p < count; ++p) {
    uint64_t n = set->count;
    if (n == 0) break;
    // A number, or a variable holding one, is read once, not per item.
    double wanted = 0;
    if (xpath_fixed_position(ctx, predicates[p], &wanted)) {
      keep_position(set, wanted);
      continue;
    }
    uint64_t kept = 0;
    uint64_t needed = n > 1 ? survivors_needed(ctx, predicates, p, count) : UINT64_MAX;
    for (uint64_t i = 0; i < n; ++i) {
      if (kept == needed) {
        while (i < n) drop_item(set, set->items[i++]);
        break;
      }
      auto *item = static_cast<QuorvelNode *>(set->items[i]);
      bool keep = eligible(item);
      bool hard = false;
      if (keep) keep = keeps(ctx, predicates[p], item, i + 1, n, &hard);
      if (hard) {
        // The items not yet decided stay, so that the set remains whole
        // for its owner to release.
        while (i < n) set->items[kept++] = set->items[i++];
        set->count = kept;
        return nullptr;
      }
      if (keep)
        set->items[kept++] = item;
      else
        drop_item(set, item);
    }
    set->count = kept;
  }
  return set;
}
