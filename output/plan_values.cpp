// Result values: making them, their child and attribute arrays, and
// handing a finished result to the caller.
#include <cstring>

#include "core/memory/alloc.h"
#include "output/plan.h"
#include "output/scratch_array.h"

QuorvelPlanValue *plan_value_new(PlanArena *arena, int32_t kind) {
  auto *value = static_cast<QuorvelPlanValue *>(plan_arena_alloc(arena, sizeof(QuorvelPlanValue)));
  if (!value) return nullptr;
  std::memset(value, 0, sizeof *value);
  value->kind = kind;
  // Row 0 is a valid index, so the zeroed fields need -1 to mean "no row".
  value->element_row = -1;
  value->child_row = -1;
  return value;
}

// Capacity goes 4, 8, 16 and so on. An outgrown array is not freed here; it stays with the arena.
// On failure the parent is unchanged.
bool plan_value_append(PlanArena *arena, QuorvelPlanValue *parent, QuorvelPlanValue *child) {
  if (parent->child_count == parent->child_capacity) {
    uint32_t capacity = parent->child_capacity ? parent->child_capacity * 2 : 4;
    auto **grown = static_cast<QuorvelPlanValue **>(plan_arena_alloc(arena, capacity * sizeof(QuorvelPlanValue *)));
    if (!grown) return false;
    if (parent->child_count) std::memcpy(grown, parent->children, parent->child_count * sizeof(QuorvelPlanValue *));
    parent->children = grown;
    parent->child_capacity = capacity;
  }
  parent->children[parent->child_count++] = child;
  return true;
}

bool plan_value_reserve_attributes(PlanArena *arena, QuorvelPlanValue *value, uint32_t count) {
  // Capacity is never below the count, so the unsigned subtraction cannot wrap.
  if (value->attribute_capacity - value->attribute_count >= count) return true;
  uint32_t capacity = value->attribute_capacity ? value->attribute_capacity * 2 : 4;
  while (capacity - value->attribute_count < count) capacity *= 2;
  // All four arrays are allocated before any field changes, so a failure leaves the value with its
  // old arrays and capacity.
  const char **arrays[4] = {};
  for (auto &array : arrays) {
    array = static_cast<const char **>(plan_arena_alloc(arena, capacity * sizeof(const char *)));
    if (!array) return false;
  }
  // The four arrays run in parallel under one count and one capacity, so they have to grow
  // together.
  const char ***fields[4] = {&value->attribute_names, &value->attribute_values, &value->attribute_prefixes,
                             &value->attribute_uris};
  for (int i = 0; i < 4; ++i) {
    if (value->attribute_count) std::memcpy(arrays[i], *fields[i], value->attribute_count * sizeof(const char *));
    *fields[i] = arrays[i];
  }
  value->attribute_capacity = capacity;
  return true;
}

bool plan_value_add_attribute(PlanArena *arena, QuorvelPlanValue *value, const char *key, const char *text,
                              const char *prefix, const char *uri) {
  if (!plan_value_reserve_attributes(arena, value, 1)) return false;
  uint32_t i = value->attribute_count;
  value->attribute_names[i] = plan_arena_strdup(arena, key);
  value->attribute_values[i] = plan_arena_strdup(arena, text ? text : "");
  value->attribute_prefixes[i] = plan_arena_strdup(arena, prefix);
  value->attribute_uris[i] = plan_arena_strdup(arena, uri);
  // One look at the arena's flag covers the four copies. The count is raised only afterwards, so a
  // half-filled slot does not become visible as an attribute.
  if (arena->failed) return false;
  value->attribute_count = i + 1;
  return true;
}

namespace {

// Copies the names and declaration strings of every value into the arena,
// so that a result outlives both the document and the plan it came from.
void own_names(PlanArena *arena, QuorvelPlanValue *root) {
  // Has no return value: running out of memory, also for this stack, is reported through
  // arena->failed, which plan_result_finish tests next.
  struct Cursor {
    QuorvelPlanValue *value;
    uint32_t next;
  };
  ScratchArray<Cursor> stack;
  if (!stack.push({root, 0})) {
    arena->failed = true;
    return;
  }
  while (stack.size() > 0 && !arena->failed) {
    Cursor &top = stack[stack.size() - 1];
    // next is 0 only on the first visit, since it is raised before a child is pushed and a value
    // without children is popped in this same step. Each visit to a value therefore copies its
    // strings once.
    if (top.next == 0) {
      QuorvelPlanValue *v = top.value;
      v->name = plan_arena_strdup(arena, v->name);
      v->namespace_prefix = plan_arena_strdup(arena, v->namespace_prefix);
      v->namespace_uri = plan_arena_strdup(arena, v->namespace_uri);
    }
    if (top.next == top.value->child_count) {
      stack.truncate(stack.size() - 1);
      continue;
    }
    QuorvelPlanValue *child = top.value->children[top.next++];
    if (!stack.push({child, 0})) arena->failed = true;
  }
}

}  // namespace

// Takes over the arena in both outcomes: on success its contents move to a heap copy owned by the
// root, on failure they are released here. The caller must not release the chunks afterwards.
QuorvelPlanValue *plan_result_finish(PlanArena *arena, QuorvelPlanValue *root) {
  if (root) own_names(arena, root);
  // The arena record gets its own heap block, outside the chunks it manages, so it can still be
  // used while they are released.
  auto *owned = static_cast<PlanArena *>(arena->failed || !root ? nullptr : qv::rt_alloc(sizeof(PlanArena)));
  if (!owned) {
    plan_arena_release(arena);
    return nullptr;
  }
  *owned = *arena;
  // Only the root is given the arena here; other values keep the NULL from plan_value_new.
  root->arena = owned;
  return root;
}

extern "C" {

QUORVEL_API void quorvel_plan_result_free(QuorvelPlanValue *value) {
  // Passing a value without an arena, such as a child within a result, does nothing.
  if (!value || !value->arena) return;
  // The value itself lies in the arena's chunks, so the pointer is read before the release, after
  // which no value or string of the result may be used.
  PlanArena *arena = value->arena;
  plan_arena_release(arena);
  qv::rt_free(arena);
}

}  // extern "C"
