// Node-set operators: union (document order, duplicates removed),
// intersect and except (the first operand's order), and the node
// comparisons is, << and >>.
#include <algorithm>
#include <functional>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/context/language_rules.h"
#include "xpath/context/operators.h"
#include "xpath/values/result.h"
#include "xpath/values/node_array.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/carrier_format.h"
#include "xpath/index/doc_order.h"
#include "xpath/index/ordered_sets.h"
#include "xpath/eval/variable_names.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/value_carrier.h"

namespace {

const char *operator_name(XPathOperatorKind code) {
  switch (code) {
    case XPATH_OP_UNION: return "union";
    case XPATH_OP_INTERSECT: return "intersect";
    case XPATH_OP_IS: return "is";
    case XPATH_OP_PRECEDES: return "<<";
    case XPATH_OP_FOLLOWS: return ">>";
    default: return "except";
  }
}

// Makes sure a node-set result has an array.
bool ensure_array(QuorvelXPathResult *result) {
  if (result->value.nodes == nullptr) result->value.nodes = xpath_nodeset_new();
  return result->value.nodes != nullptr;
}

QuorvelXPathResult *set_union(XPathEvalContext *ctx, QuorvelXPathResult *left, QuorvelXPathResult *right) {
  const bool ok = ensure_array(left) && ensure_array(right) &&
                  xpath_nodeset_unite(ctx->document, left->value.nodes, right->value.nodes) == QUORVEL_OK;
  xpath_result_free(right);
  if (ok) return left;
  xpath_result_free(left);  // out of memory: an unsorted union would be a wrong answer
  return nullptr;
}

bool is_owned(const XPathNodeArray *set, const QuorvelNode *item) {
  if (xpath_item_is_marker(item)) return false;
  return (item->kind == QUORVEL_NODE_ATTRIBUTE && set->owns_attributes) ||
         (item->kind == QUORVEL_NODE_NAMESPACE && set->owns_namespaces) ||
         (item->kind == QUORVEL_NODE_ITEM && set->owns_carriers);
}

// The element of an attribute or namespace node (which each step makes
// afresh, so that its pointer is no identity); NULL for any other item.
const QuorvelElement *identity_owner(const QuorvelNode *item) {
  return xpath_item_is_marker(item) ? nullptr : xpath_pseudo_owner(item);
}

int text_order(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : ""); }

// An order under which equal items are the same node (as same_node tells):
// attribute and namespace nodes of an element by kind, element and name,
// after every other item, which orders by pointer.
bool identity_before(const QuorvelNode *a, const QuorvelNode *b) {
  const QuorvelElement *owner_a = identity_owner(a), *owner_b = identity_owner(b);
  if ((owner_a == nullptr) != (owner_b == nullptr)) return owner_a == nullptr;
  if (owner_a == nullptr) return std::less<const QuorvelNode *>()(a, b);
  if (a->kind != b->kind) return a->kind < b->kind;
  if (owner_a != owner_b) return std::less<const QuorvelElement *>()(owner_a, owner_b);
  if (a->kind == QUORVEL_NODE_NAMESPACE)
    return text_order(reinterpret_cast<const XPathNamespaceNode *>(a)->prefix,
                      reinterpret_cast<const XPathNamespaceNode *>(b)->prefix) < 0;
  const auto *x = reinterpret_cast<const XPathAttributeNode *>(a);
  const auto *y = reinterpret_cast<const XPathAttributeNode *>(b);
  const int names = text_order(x->name, y->name);
  return names != 0 ? names < 0 : text_order(x->namespace_uri, y->namespace_uri) < 0;
}

// Up to this many items in the first operand, each is looked for in the
// second by one pass over it, with no copy and no sort: `. intersect $all`
// costs a pass of pointer comparisons rather than a sort of $all.
constexpr uint64_t kDirectLookupLimit = 4;

bool same_identity(const QuorvelNode *a, const QuorvelNode *b) {
  if (a == b) return true;
  if (identity_owner(a) == nullptr || identity_owner(b) == nullptr) return false;
  return !identity_before(a, b) && !identity_before(b, a);
}

bool holds_item(const XPathNodeArray *set, const QuorvelNode *item) {
  if (set == nullptr) return false;
  QuorvelNode **end = set->items + set->count;
  if (identity_owner(item) == nullptr) return std::find(set->items, end, item) != end;
  for (uint64_t i = 0; i < set->count; ++i)
    if (same_identity(set->items[i], item)) return true;
  return false;
}

// Puts what intersect or except kept into document order without repeats,
// as their result is (XPath 3.1 §3.4.2): the first operand may be any
// sequence of nodes, `(a, a)` or `(b, a)`. False when memory runs out.
bool in_document_order(XPathEvalContext *ctx, XPathNodeArray *set) {
  if (set == nullptr || set->count < 2 || xpath_nodeset_known_ordered(set)) return true;
  return xpath_nodeset_sort_doc_order(ctx->document, set, 0) == 0;
}

// Keeps the items of the first operand that are (intersect) or are not
// (except) items of the second: nodes by pointer, attribute and namespace
// nodes by their element and name.
QuorvelXPathResult *set_filter(XPathOperatorKind code, QuorvelXPathResult *left, QuorvelXPathResult *right) {
  XPathNodeArray *a = left->value.nodes;
  const XPathNodeArray *b = right->value.nodes;
  uint64_t nb = b ? b->count : 0;
  if (a != nullptr && a->count > 0 && a->count <= kDirectLookupLimit) {
    uint64_t kept = 0;
    for (uint64_t i = 0; i < a->count; ++i) {
      QuorvelNode *item = a->items[i];
      if (holds_item(b, item) == (code == XPATH_OP_INTERSECT))
        a->items[kept++] = item;
      else if (is_owned(a, item))
        xpath_nodeset_dispose_node(item);
    }
    a->count = kept;
  } else if (a != nullptr && a->count > 0) {
    QuorvelNode **sorted = nullptr;
    if (nb > 0) {
      sorted = static_cast<QuorvelNode **>(qv::rt_alloc(nb * sizeof(QuorvelNode *)));
      if (sorted == nullptr) {
        xpath_result_free(left);
        xpath_result_free(right);
        return nullptr;
      }
      std::copy(b->items, b->items + nb, sorted);
      std::sort(sorted, sorted + nb, identity_before);
    }
    uint64_t kept = 0;
    for (uint64_t i = 0; i < a->count; ++i) {
      QuorvelNode *item = a->items[i];
      bool in_second = sorted != nullptr && std::binary_search(sorted, sorted + nb, item, identity_before);
      if (in_second == (code == XPATH_OP_INTERSECT))
        a->items[kept++] = item;
      else if (is_owned(a, item))
        xpath_nodeset_dispose_node(item);
    }
    a->count = kept;
    qv::rt_free(sorted);
  }
  xpath_result_free(right);
  return left;
}

enum class NodeOperand { Empty, Node, NotNode };

// A node comparison's operand: the empty sequence, a single node, or
// anything else (an atomic value or several items: a type error).
NodeOperand node_operand(const QuorvelXPathResult *r, QuorvelNode **node) {
  *node = nullptr;
  if (r->kind != QUORVEL_XPATH_NODESET) return NodeOperand::NotNode;
  uint64_t count = r->value.nodes != nullptr ? r->value.nodes->count : 0;
  if (count == 0) return NodeOperand::Empty;
  if (count > 1) return NodeOperand::NotNode;
  QuorvelNode *item = r->value.nodes->items[0];
  if (xpath_item_is_marker(item)) return NodeOperand::Empty;
  if (item->kind == QUORVEL_NODE_ITEM) {
    char letter = carrier_letter(as_carrier(item)->text);
    if (letter != kCarrierNodeRef && letter != kCarrierAttribute) return NodeOperand::NotNode;
  }
  *node = item;
  return NodeOperand::Node;
}

bool same_text(const char *a, const char *b) { return text_order(a, b) == 0; }

// Node identity: attribute and namespace nodes are made afresh by each
// step that reaches them, so two of them are the same node when they
// belong to the same element under the same name. -1 when memory runs out.
int same_node(const QuorvelNode *a, const QuorvelNode *b) {
  if (a == b) return 1;
  if (a->kind != b->kind) return 0;
  switch (a->kind) {
    case QUORVEL_NODE_ATTRIBUTE: {
      const auto *x = reinterpret_cast<const XPathAttributeNode *>(a);
      const auto *y = reinterpret_cast<const XPathAttributeNode *>(b);
      return x->owner != nullptr && x->owner == y->owner && same_text(x->name, y->name) &&
             same_text(x->namespace_uri, y->namespace_uri);
    }
    case QUORVEL_NODE_NAMESPACE: {
      const auto *x = reinterpret_cast<const XPathNamespaceNode *>(a);
      const auto *y = reinterpret_cast<const XPathNamespaceNode *>(b);
      return x->owner != nullptr && x->owner == y->owner && same_text(x->prefix, y->prefix);
    }
    case QUORVEL_NODE_ITEM: return same_text(as_carrier(a)->text, as_carrier(b)->text);
    default: return 0;
  }
}

constexpr int kEmptyAnswer = 2, kTypeError = -2;

// -1 when memory runs out, kTypeError for an operand that is not a single
// node, kEmptyAnswer when an operand is empty, else 0 or 1.
int node_comparison(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                    const QuorvelXPathResult *right) {
  QuorvelNode *a = nullptr, *b = nullptr;
  NodeOperand ka = node_operand(left, &a), kb = node_operand(right, &b);
  if (ka == NodeOperand::NotNode || kb == NodeOperand::NotNode) return kTypeError;
  if (ka == NodeOperand::Empty || kb == NodeOperand::Empty) return kEmptyAnswer;
  int same = same_node(a, b);
  if (code == XPATH_OP_IS || same != 0) return code == XPATH_OP_IS ? same : 0;
  bool before = false;
  if (xpath_ranked_before(a, b, &before)) return code == XPATH_OP_PRECEDES ? before : !before;
  XPathNodeArray *pair = xpath_nodeset_new();
  if (pair == nullptr) return -1;
  xpath_nodeset_add(pair, a);
  xpath_nodeset_add(pair, b);
  if (pair->count != 2 || xpath_nodeset_sort_doc_order(ctx->document, pair, 0) != 0) {
    xpath_nodeset_free(pair);
    return -1;
  }
  bool a_first = pair->items[0] == a;
  xpath_nodeset_free(pair);
  return code == XPATH_OP_PRECEDES ? a_first : !a_first;
}

}  // namespace

QuorvelXPathResult *operator_nodeset(XPathEvalContext *ctx, XPathOperatorKind code, QuorvelXPathResult *left,
                                     QuorvelXPathResult *right) {
  if (code == XPATH_OP_IS || code == XPATH_OP_PRECEDES || code == XPATH_OP_FOLLOWS) {
    int verdict = node_comparison(ctx, code, left, right);
    xpath_result_free(left);
    xpath_result_free(right);
    if (verdict == kTypeError) {
      xpath_context_error(ctx, "XPTY0004: the operands of %s must be single nodes", operator_name(code));
      std::memcpy(ctx->error_code, "XPTY0004", 9);
      return nullptr;
    }
    if (verdict == kEmptyAnswer) return xpath_empty_sequence();
    return verdict < 0 ? nullptr : xpath_boolean_result(verdict == 1);
  }
  if (left->kind != QUORVEL_XPATH_NODESET || right->kind != QUORVEL_XPATH_NODESET ||
      (xpath_typed_rules(ctx) &&
       (xpath_set_holds_non_node(left->value.nodes) || xpath_set_holds_non_node(right->value.nodes)))) {
    xpath_context_error(ctx, "XPTY0004: Operands of %s must be node sets", operator_name(code));
    std::memcpy(ctx->error_code, "XPTY0004", 9);
    xpath_result_free(left);
    xpath_result_free(right);
    return nullptr;
  }
  if (code == XPATH_OP_UNION) return set_union(ctx, left, right);
  QuorvelXPathResult *kept = set_filter(code, left, right);
  return kept != nullptr && !in_document_order(ctx, kept->value.nodes) ? (xpath_result_free(kept), nullptr) : kept;
}

bool operator_nodeset_by_variable(XPathEvalContext *ctx, XPathOperatorKind code, QuorvelXPathResult *left,
                                  const XPathAstNode *right) {
  if ((code != XPATH_OP_INTERSECT && code != XPATH_OP_EXCEPT) || right == nullptr ||
      right->kind != XPATH_AST_VARIABLE || ctx->variables == nullptr || left->kind != QUORVEL_XPATH_NODESET ||
      (xpath_typed_rules(ctx) && xpath_set_holds_non_node(left->value.nodes)))
    return false;
  const XPathVariableEntry *entry = xpath_variable_lookup(ctx, right->text);
  if (entry == nullptr || entry->kind != XPATH_VAR_NODESET) return false;
  XPathNodeArray *second = entry->value.nodes;
  if (second == nullptr || second->count < kDirectLookupLimit || !xpath_nodeset_known_ordered(second)) return false;
  XPathNodeArray *a = left->value.nodes;
  if (a == nullptr) return true;
  uint64_t kept = 0;
  for (uint64_t i = 0; i < a->count; ++i) {
    QuorvelNode *item = a->items[i];
    if (xpath_ordered_set_holds(second, item) == (code == XPATH_OP_INTERSECT))
      a->items[kept++] = item;
    else if (is_owned(a, item))
      xpath_nodeset_dispose_node(item);
  }
  a->count = kept;
  // Not sorted for want of memory: the general path filters again (the
  // same items) and reports it.
  return in_document_order(ctx, a);
}
