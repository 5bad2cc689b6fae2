// Node-set operators: union (document order, duplicates removed),
// intersect and except (the first operand's order), and the node
// comparisons is, << and >>.
#include <algorithm>
#include <cstring>

#include "core/alloc.h"
#include "xpath/operators.h"
#include "xpath/result.h"
#include "xpath/node_array.h"
#include "xpath/carrier_text.h"
#include "xpath/doc_order.h"

namespace {

// Evaluates the node-set operators and node comparisons on two operand results that have already
// been computed. operator_nodeset takes over both results: a comparison reduces them to a boolean,
// union moves the right array into the left and sorts it, and intersect and except filter the left
// array in place. The set operators hand back the left result as the answer. A null return means
// failure, and both operands are freed by then.
const char *operator_name(XPathOperatorKind code) {
  switch (code) {
    case XPATH_OP_UNION: return "union";
    case XPATH_OP_INTERSECT: return "intersect";
    default: return "except";
  }
}

// Makes sure a node-set result has an array.
bool ensure_array(QuorvelXPathResult *result) {
  if (result->value.nodes == nullptr) result->value.nodes = xpath_nodeset_new();
  return result->value.nodes != nullptr;
}

QuorvelXPathResult *set_union(XPathEvalContext *ctx, QuorvelXPathResult *left, QuorvelXPathResult *right) {
  // An operand may come with a null array, so both sides get one before the move, and the count
  // test below can read the left array without a check.
  if (!ensure_array(left) || !ensure_array(right) ||
      xpath_nodeset_move_items(left->value.nodes, right->value.nodes) != QUORVEL_OK) {
    xpath_result_free(left);
    xpath_result_free(right);
    return nullptr;
  }
  xpath_result_free(right);
  if (left->value.nodes->count > 1 && xpath_nodeset_sort_doc_order(ctx->document, left->value.nodes, 0) != 0) {
    xpath_result_free(left);  // out of memory: an unsorted union would be a wrong answer
    return nullptr;
  }
  return left;
}

// Tells whether dropping an item from the set must also dispose of it. Ownership is recorded per
// kind, so an attribute counts only when owns_attributes is set. Markers are ruled out before
// item->kind is read.
bool is_owned(const XPathNodeArray *set, const QuorvelNode *item) {
  if (xpath_item_is_marker(item)) return false;
  return (item->kind == QUORVEL_NODE_ATTRIBUTE && set->owns_attributes) ||
         (item->kind == QUORVEL_NODE_NAMESPACE && set->owns_namespaces) ||
         (item->kind == QUORVEL_NODE_ITEM && set->owns_carriers);
}

// Keeps the items of the first operand that are (intersect) or are not
// (except) items of the second, compared by pointer.
QuorvelXPathResult *set_filter(XPathOperatorKind code, QuorvelXPathResult *left, QuorvelXPathResult *right) {
  XPathNodeArray *a = left->value.nodes;
  const XPathNodeArray *b = right->value.nodes;
  uint64_t nb = b ? b->count : 0;
  if (a != nullptr && a->count > 0) {
    QuorvelNode **sorted = nullptr;
    if (nb > 0) {
      // Sorting a copy leaves the right operand untouched and allows a binary search for each left
      // item.
      sorted = static_cast<QuorvelNode **>(qv::rt_alloc(nb * sizeof(QuorvelNode *)));
      if (sorted == nullptr) {
        xpath_result_free(left);
        xpath_result_free(right);
        return nullptr;
      }
      std::copy(b->items, b->items + nb, sorted);
      std::sort(sorted, sorted + nb);
    }
    uint64_t kept = 0;
    for (uint64_t i = 0; i < a->count; ++i) {
      QuorvelNode *item = a->items[i];
      bool in_second = sorted != nullptr && std::binary_search(sorted, sorted + nb, item);
      // With left {n1, n2, n3} and right {n3, n1}, intersect keeps n1 and n3, and except keeps n2.
      // An empty right operand makes in_second false throughout, so intersect drops everything and
      // except keeps everything. Since kept never passes i, no unread item is overwritten.
      if (in_second == (code == XPATH_OP_INTERSECT))
        a->items[kept++] = item;
      else if (is_owned(a, item))
        xpath_nodeset_dispose_node(item);
    }
    // The slots past kept still hold old pointers, some already disposed of, so the count must
    // shrink before the array is used again.
    a->count = kept;
    qv::rt_free(sorted);
  }
  xpath_result_free(right);
  return left;
}

QuorvelNode *first_item(const QuorvelXPathResult *r) {
  if (r->kind != QUORVEL_XPATH_NODESET || r->value.nodes == nullptr || r->value.nodes->count == 0) return nullptr;
  QuorvelNode *item = r->value.nodes->items[0];
  return xpath_item_is_marker(item) ? nullptr : item;
}

// -1 when memory runs out, else 0 or 1.
int node_comparison(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                    const QuorvelXPathResult *right) {
  QuorvelNode *a = first_item(left), *b = first_item(right);
  if (a == nullptr || b == nullptr) return 0;
  if (code == XPATH_OP_IS) {
    // Two ordinary nodes are the same only if the pointers are equal. Two carrier items are
    // compared by their text instead, and a mixed pair is never the same.
    if (a->kind != QUORVEL_NODE_ITEM && b->kind != QUORVEL_NODE_ITEM) return a == b;
    if (a->kind != b->kind) return 0;
    char *ta = get_node_text(a), *tb = get_node_text(b);
    int same = ta != nullptr && tb != nullptr ? std::strcmp(ta, tb) == 0 : -1;
    qv::rt_free(ta);
    qv::rt_free(tb);
    return same;
  }
  if (a == b) return 0;
  // Order is found by sorting a two-item array. If b comes first, a_first is false, so `<<` gives
  // 0 and `>>` gives 1.
  XPathNodeArray *pair = xpath_nodeset_new();
  if (pair == nullptr) return -1;
  xpath_nodeset_add(pair, a);
  xpath_nodeset_add(pair, b);
  // The count test catches a failed add, whose result is not looked at above.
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
    // The verdict must be reached before the operands are freed, because the compared nodes are
    // read through them.
    int verdict = node_comparison(ctx, code, left, right);
    xpath_result_free(left);
    xpath_result_free(right);
    return verdict < 0 ? nullptr : xpath_boolean_result(verdict == 1);
  }
  if (left->kind != QUORVEL_XPATH_NODESET || right->kind != QUORVEL_XPATH_NODESET) {
    xpath_context_error(ctx, "Operands of %s must be node sets", operator_name(code));
    xpath_result_free(left);
    xpath_result_free(right);
    return nullptr;
  }
  if (code == XPATH_OP_UNION) return set_union(ctx, left, right);
  return set_filter(code, left, right);
}
