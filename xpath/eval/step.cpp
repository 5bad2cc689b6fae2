// One location step over a set of context nodes: the axis from each node,
// the step's predicates per node, the union of the survivors, and the sort
// into document order when several context nodes contributed.
#include <cstring>

#include "core/records/compact_link.h"
#include "core/records/node.h"
#include "xpath/context/axes.h"
#include "xpath/values/result.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/index/doc_order.h"
#include "xpath/index/child_positions.h"
#include "xpath/index/join_index.h"

namespace {

XPathAxis step_axis(const char *axis_name, const XPathAstNode *test) {
  if (test != nullptr && test->axis != XPATH_AXIS_CHILD) return static_cast<XPathAxis>(test->axis);
  return xpath_axis_from_name(axis_name);
}

bool is_reverse_axis(XPathAxis axis) {
  return axis == XPATH_AXIS_ANCESTOR || axis == XPATH_AXIS_ANCESTOR_OR_SELF || axis == XPATH_AXIS_PRECEDING ||
         axis == XPATH_AXIS_PRECEDING_SIBLING;
}

// The self axis over a pseudo-node: the set gets its own copy, so that every
// item a set holds is owned by it, whatever happens to the input set.
bool add_own_copy_if_passes(XPathEvalContext *ctx, XPathNodeArray *set, QuorvelNode *node,
                            const XPathAstNode *test) {
  if (!matches_node_test(ctx, node, test)) return true;
  QuorvelNode *copy = xpath_pseudo_node_copy(node);
  if (copy == nullptr) return false;
  if (node->kind == QUORVEL_NODE_ATTRIBUTE) set->owns_attributes = 1;
  else if (node->kind == QUORVEL_NODE_NAMESPACE) set->owns_namespaces = 1;
  else set->owns_carriers = 1;
  if (xpath_nodeset_add(set, copy) == QUORVEL_OK) return true;
  xpath_nodeset_dispose_node(copy);
  return false;
}

// Appends every item of `from` (a fresh axis result) to `to`, then frees it.
bool append_axis(XPathNodeArray *to, XPathNodeArray *from) {
  if (from == nullptr) return false;
  bool ok = xpath_nodeset_move_items(to, from) == QUORVEL_OK;
  xpath_nodeset_free(from);
  return ok;
}

// Attribute and namespace items. Their parent is their owner element; they
// have no children and no siblings; the nodes after them are the owner's
// descendants and what follows the owner, the nodes before them what
// precedes the owner.
bool pseudo_node_axis(XPathEvalContext *ctx, QuorvelNode *item, XPathAxis axis, const XPathAstNode *test,
                      XPathNodeArray *out) {
  QuorvelElement *owner = item->kind == QUORVEL_NODE_ATTRIBUTE
                              ? reinterpret_cast<XPathAttributeNode *>(item)->owner
                              : reinterpret_cast<XPathNamespaceNode *>(item)->owner;
  switch (axis) {
    case XPATH_AXIS_PARENT:
      return owner == nullptr || add_if_passes(ctx, out, &owner->header, test);
    case XPATH_AXIS_SELF:
    case XPATH_AXIS_DESCENDANT_OR_SELF:
      return add_own_copy_if_passes(ctx, out, item, test);
    case XPATH_AXIS_ANCESTOR:
      return owner == nullptr || append_axis(out, apply_axis(ctx, &owner->header, "ancestor-or-self", test));
    case XPATH_AXIS_ANCESTOR_OR_SELF:
      if (!add_own_copy_if_passes(ctx, out, item, test)) return false;
      return owner == nullptr || append_axis(out, apply_axis(ctx, &owner->header, "ancestor-or-self", test));
    case XPATH_AXIS_FOLLOWING:
      if (owner == nullptr) return true;
      return collect_descendants(ctx, &owner->header, out, test) &&
             append_axis(out, axis_following(ctx, &owner->header, test));
    case XPATH_AXIS_PRECEDING:
      return owner == nullptr || append_axis(out, axis_preceding(ctx, &owner->header, test));
    default:
      return true;
  }
}

// The axis result of one context node, where the walk may stop after
// `limit` nodes; NULL when memory runs out.
XPathNodeArray *axis_from_item(XPathEvalContext *ctx, QuorvelNode *item, XPathAxis axis,
                               const XPathAstNode *test, uint64_t limit) {
  if (item->kind != QUORVEL_NODE_ATTRIBUTE && item->kind != QUORVEL_NODE_NAMESPACE &&
      item->kind != QUORVEL_NODE_ITEM)
    return apply_axis_up_to(ctx, item, axis, test, limit);
  XPathNodeArray *out = xpath_nodeset_new();
  if (out == nullptr) return nullptr;
  bool ok = true;
  if (item->kind != QUORVEL_NODE_ITEM)
    ok = pseudo_node_axis(ctx, item, axis, test, out);
  else if (axis == XPATH_AXIS_SELF)
    ok = add_own_copy_if_passes(ctx, out, item, test);  // an item has no tree around it
  if (!ok) {
    xpath_nodeset_free(out);
    return nullptr;
  }
  return out;
}

// What the merge needs to know of a step's axis, worked out once per step.
struct StepAxis {
  bool reverse;
  bool attributes;  // the attribute axis: the output owns its attribute items
  bool namespaces;  // the namespace axis: likewise for namespace items
};

StepAxis step_axis_facts(const char *axis_name, const XPathAstNode *step) {
  const XPathAstNode *test = step != nullptr && step->child_count > 0 ? step->children[0] : nullptr;
  return StepAxis{is_reverse_axis(step_axis(axis_name != nullptr ? axis_name : "child", test)),
                  axis_name != nullptr && std::strcmp(axis_name, "attribute") == 0,
                  axis_name != nullptr && std::strcmp(axis_name, "namespace") == 0};
}

// A first predicate that picks one position for every context node (`[1]`,
// `[$n]`) lets each axis walk stop at that position, instead of gathering
// the whole axis to keep one node of it.
struct FixedPosition {
  bool known = false;
  double wanted = 0;
  uint64_t limit = UINT64_MAX;  // 0: no whole position, nothing passes
};

FixedPosition step_fixed_position(XPathEvalContext *ctx, const XPathAstNode *step) {
  FixedPosition fixed;
  if (step->child_count < 2 || !xpath_fixed_position(ctx, step->children[1], &fixed.wanted)) return fixed;
  fixed.known = true;
  const double wanted = fixed.wanted;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  bool whole = wanted >= 1 && wanted < kLimit && wanted == static_cast<double>(static_cast<uint64_t>(wanted));
  fixed.limit = whole ? static_cast<uint64_t>(wanted) : 0;
  return fixed;
}

// merge_step_axis_result with the predicates from the 0-based `first` on.
bool merge_from_predicate(XPathEvalContext *ctx, XPathNodeArray *output, XPathNodeArray *axis_result,
                          const StepAxis &facts, const XPathAstNode *step, uint64_t first) {
  if (step != nullptr && step->child_count > 1 + first &&
      apply_predicates(ctx, axis_result, step->children + 1 + first, step->child_count - 1 - first) == nullptr) {
    xpath_nodeset_free(axis_result);
    return false;
  }
  // A reverse axis lists its nodes nearest first, in reverse document order,
  // which is what the predicates count along; the survivors go on in
  // document order.
  if (facts.reverse) nodeset_reverse_from(axis_result, 0);
  if (facts.attributes) output->owns_attributes = 1;
  if (facts.namespaces) output->owns_namespaces = 1;
  // The survivors move with their ownership; the per-node set then owns nothing.
  bool ok = xpath_nodeset_move_items(output, axis_result) == QUORVEL_OK;
  xpath_nodeset_free(axis_result);
  return ok;
}

}  // namespace

bool merge_step_axis_result(XPathEvalContext *ctx, XPathNodeArray *output, XPathNodeArray *axis_result,
                            const char *axis_name, const XPathAstNode *step) {
  return merge_from_predicate(ctx, output, axis_result, step_axis_facts(axis_name, step), step, 0);
}

QuorvelXPathResult *evaluate_step(XPathEvalContext *ctx, const XPathAstNode *step, const XPathNodeArray *input) {
  bool level = false;
  return evaluate_step_level(ctx, step, input, &level);
}

QuorvelXPathResult *evaluate_step_level(XPathEvalContext *ctx, const XPathAstNode *step,
                                        const XPathNodeArray *input, bool *level) {
  const bool input_level = *level || (input != nullptr && input->count < 2);
  *level = false;
  if (step == nullptr || step->kind != XPATH_AST_STEP || input == nullptr) return nullptr;
  XPathNodeArray *output = xpath_nodeset_new();
  if (output == nullptr) return nullptr;
  const char *axis_name = step->text ? step->text : "child";
  const XPathAstNode *test = step->child_count > 0 ? step->children[0] : nullptr;
  XPathAxis axis = step_axis(axis_name, test);
  const bool join = xpath_join_step(step, axis);
  const StepAxis facts = step_axis_facts(axis_name, step);
  const FixedPosition fixed = join || input->count == 0 ? FixedPosition{} : step_fixed_position(ctx, step);
  for (uint64_t i = 0; i < input->count; ++i) {
    auto *item = static_cast<QuorvelNode *>(input->items[i]);
    if (reinterpret_cast<uintptr_t>(item) <= 4095) continue;
    // A join the context's tables answer gives the survivors of the first
    // predicate without walking the axis.
    XPathNodeArray *per_item = nullptr;
    XPathJoinOutcome answered = join && xpath_join_repeated(ctx, step, axis, item)
                                    ? xpath_join_answer(ctx, step, axis, axis_name, item, &per_item)
                                    : XPathJoinOutcome::kNotAnswered;
    // A child step keeping one position from the same element again and
    // again picks it from the listed children.
    QuorvelNode *picked = nullptr;
    bool listed = answered == XPathJoinOutcome::kNotAnswered && fixed.known && fixed.limit != 0 &&
                  axis == XPATH_AXIS_CHILD && xpath_child_positions_pick(ctx, step, item, fixed.limit, &picked);
    if (listed) {
      per_item = xpath_nodeset_new();
      if (per_item != nullptr && picked != nullptr && xpath_nodeset_add(per_item, picked) != QUORVEL_OK) {
        xpath_nodeset_free(per_item);
        per_item = nullptr;
      }
    } else if (answered == XPathJoinOutcome::kNotAnswered) {
      per_item = fixed.known && fixed.limit == 0 ? xpath_nodeset_new() : axis_from_item(ctx, item, axis, test, fixed.limit);
    }
    if (per_item == nullptr) {
      xpath_nodeset_free(output);
      return nullptr;
    }
    uint64_t first = answered == XPathJoinOutcome::kAnswered || listed ? 1 : 0;
    if (fixed.known && !listed) {
      xpath_keep_position(per_item, fixed.wanted);
      first = 1;
    }
    if (!merge_from_predicate(ctx, output, per_item, facts, step, first)) {
      xpath_nodeset_free(output);
      return nullptr;
    }
  }
  // Each context node's share is in document order already; only the
  // union of several shares needs sorting (which also drops duplicates).
  // The children, attributes or selves of a level set follow its order
  // and lie apart. A union left unsorted would repeat nodes: no memory for
  // the sort fails the step.
  *level = input_level && (axis == XPATH_AXIS_CHILD || axis == XPATH_AXIS_ATTRIBUTE || axis == XPATH_AXIS_SELF);
  if (!*level && input->count >= 2 && output->count >= 2 &&
      xpath_nodeset_sort_doc_order(ctx->document, output, 0) != 0) {
    xpath_nodeset_free(output);
    return nullptr;
  }
  QuorvelXPathResult *result = xpath_result_new(QUORVEL_XPATH_NODESET);
  if (result == nullptr) {
    xpath_nodeset_free(output);
    return nullptr;
  }
  result->value.nodes = output;
  return result;
}
