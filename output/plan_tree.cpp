// Ordering, naming and declaration collection over value trees, all
// without recursion.
#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "output/plan_tree.h"

namespace {

// One level of a tree walk: next is the index of the child to visit when the walk comes back to
// this value.
struct Cursor {
  const QuorvelPlanValue *value;
  uint32_t next;
};

// met is the number of items gathered before this one, kept as the last sort key.
struct Ordered {
  const QuorvelPlanValue *value;
  size_t met;
};

}  // namespace

bool plan_ordered_children(const QuorvelPlanValue *value, const QuorvelPlanValue ***out, size_t *count) {
  *out = nullptr;
  *count = 0;
  ScratchArray<Cursor> stack;
  ScratchArray<Ordered> items;
  if (!stack.push({value, 0})) return false;
  while (stack.size() > 0) {
    Cursor &top = stack[stack.size() - 1];
    if (top.next == top.value->child_count) {
      stack.truncate(stack.size() - 1);
      continue;
    }
    // Advance next before pushing, as a push may move the stack's storage and leave top dangling.
    const QuorvelPlanValue *child = top.value->children[top.next++];
    // A group is walked but not added itself, so its members take its place among the items,
    // however deeply groups are nested.
    bool ok = child->kind == QUORVEL_PLAN_VALUE_GROUP ? stack.push({child, 0}) : items.push({child, items.size()});
    if (!ok) return false;
  }
  // std::sort does not keep equal elements in order, so met settles the ties. Pairs of position
  // and order index (1,0), (0,7), (0,2) come out as (0,2), (0,7), (1,0).
  std::sort(items.begin(), items.end(), [](const Ordered &a, const Ordered &b) {
    if (a.value->position != b.value->position) return a.value->position < b.value->position;
    if (a.value->order_index != b.value->order_index) return a.value->order_index < b.value->order_index;
    return a.met < b.met;
  });
  // No children is a success, with *out NULL and *count 0 as set at the start.
  if (items.size() == 0) return true;
  auto **ordered = static_cast<const QuorvelPlanValue **>(qv::rt_alloc(items.size() * sizeof(QuorvelPlanValue *)));
  if (!ordered) return false;
  for (size_t i = 0; i < items.size(); ++i) ordered[i] = items[i].value;
  *out = ordered;
  *count = items.size();
  return true;
}

PlanName plan_value_element_name(const QuorvelPlan *plan, const QuorvelPlanValue *value) {
  const char *local = nullptr;
  if (value->name) {
    // Only the local part is taken from the name: "p:item" gives "item", while the prefix comes
    // from namespace_prefix and may differ from "p".
    const char *colon = std::strchr(value->name, ':');
    local = colon ? colon + 1 : value->name;
  } else if (value->element_row >= 0 && static_cast<uint32_t>(value->element_row) < plan->element_row_count) {
    local = plan->rows[value->element_row].name;
  }
  return {value->namespace_prefix, local ? local : ""};
}

const QuorvelPlanChildRow *plan_value_child_row(const QuorvelPlan *plan, int64_t parent_row,
                                                const QuorvelPlanValue *value) {
  return parent_row < 0 ? nullptr : plan_child_row(plan, parent_row, value->child_row);
}

// With 8 element rows, an own row of 2 and a child row that targets 5, the result is 5. A target
// of -1 or 8 is ignored and leaves 2.
int64_t plan_record_row(const QuorvelPlan *plan, int64_t parent_row, const QuorvelPlanValue *value) {
  int64_t row = value->element_row;
  if (const QuorvelPlanChildRow *child = plan_value_child_row(plan, parent_row, value)) {
    if (child->element_row >= 0 && static_cast<uint32_t>(child->element_row) < plan->element_row_count) {
      row = child->element_row;
    }
  }
  return row >= 0 && row < plan->element_row_count ? row : -1;
}

namespace {

bool add_declaration(ScratchArray<PlanDeclaration> *out, const char *prefix, const char *uri) {
  // A prefix without a URI, or the reverse, declares nothing; true here only means that memory did
  // not run out.
  if (!prefix || !uri) return true;
  for (const PlanDeclaration &d : *out) {
    // The prefix alone decides, so a later declaration of the same prefix with another URI is
    // dropped.
    if (std::strcmp(d.prefix, prefix) == 0) return true;
  }
  return out->push({prefix, uri});
}

}  // namespace

bool plan_collect_declarations(const QuorvelPlanValue *value, ScratchArray<PlanDeclaration> *out) {
  out->clear();
  ScratchArray<Cursor> stack;
  if (!stack.push({value, 0})) return false;
  // entering is true only in the step right after a push. The loop returns to a value after each
  // of its children, and the flag keeps its declarations from being gathered again.
  for (bool entering = true; stack.size() > 0;) {
    Cursor &top = stack[stack.size() - 1];
    if (entering) {
      const QuorvelPlanValue *v = top.value;
      if (!add_declaration(out, v->namespace_prefix, v->namespace_uri)) return false;
      for (uint32_t i = 0; i < v->attribute_count; ++i) {
        if (!add_declaration(out, v->attribute_prefixes[i], v->attribute_uris[i])) return false;
      }
    }
    if (top.next == top.value->child_count) {
      stack.truncate(stack.size() - 1);
      // The value now on top is the parent, whose declarations were taken when it was pushed.
      entering = false;
      continue;
    }
    const QuorvelPlanValue *child = top.value->children[top.next++];
    if (!stack.push({child, 0})) return false;
    entering = true;
  }
  return true;
}
