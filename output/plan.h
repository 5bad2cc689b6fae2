// Binding plans: the built plan, result values and the chunk arena that
// holds a result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"

// The plan: private copies of the caller's rows. Strings are heap copies,
// except the attribute rows' output prefixes, which are borrowed.
struct QuorvelPlan {
  uint32_t element_row_count;
  QuorvelPlanElementRow *rows;
};

// Result memory: chunks of 16 KiB (larger requests get their own), carved
// front to back and released together with the result's root.
struct PlanChunk {
  PlanChunk *next;
  size_t used;
  size_t capacity;
};
struct PlanArena {
  PlanChunk *chunks;
  bool failed;  // a request could not be met
};
inline constexpr size_t kPlanChunkSize = 16384;

void *plan_arena_alloc(PlanArena *arena, size_t size);
char *plan_arena_strndup(PlanArena *arena, const char *text, size_t length);
char *plan_arena_strdup(PlanArena *arena, const char *text);  // NULL stays NULL
void plan_arena_release(PlanArena *arena);

struct QuorvelPlanValue {
  int32_t kind;  // QUORVEL_PLAN_VALUE_*
  const char *name;
  uint8_t type_tag;
  const char *text;
  uint64_t length;
  uint64_t position;
  uint8_t node_kind;
  int32_t order_index;
  QuorvelPlanValue **children;
  uint32_t child_count;
  uint32_t child_capacity;
  const char **attribute_names;
  const char **attribute_values;
  const char **attribute_prefixes;
  const char **attribute_uris;
  uint32_t attribute_count;
  uint32_t attribute_capacity;
  uint8_t typed;
  int64_t integer;
  double real;
  uint8_t boolean;
  int32_t element_row;
  int32_t child_row;
  const char *namespace_prefix;
  const char *namespace_uri;
  int32_t next_order;  // records: order index of the next value made for it
  PlanArena *arena;    // set on a result's root, which owns it
};

// A value of the given kind, zero-filled with no row indices (-1).
QuorvelPlanValue *plan_value_new(PlanArena *arena, int32_t kind);
// Appends a child (arrays start at 4 and double); false when memory ran out.
bool plan_value_append(PlanArena *arena, QuorvelPlanValue *parent, QuorvelPlanValue *child);
// Room for `count` captured attributes; false when memory ran out.
bool plan_value_reserve_attributes(PlanArena *arena, QuorvelPlanValue *value, uint32_t count);
bool plan_value_add_attribute(PlanArena *arena, QuorvelPlanValue *value, const char *key, const char *text,
                              const char *prefix, const char *uri);
// Makes the value the owner of the arena (moved to the heap) and returns
// it; NULL (with everything released) when the arena failed.
QuorvelPlanValue *plan_result_finish(PlanArena *arena, QuorvelPlanValue *root);

// Parses the text by the type tag; the value stays untyped when the text
// does not qualify.
void plan_value_parse_typed(QuorvelPlanValue *value);

// Walks `element` by element row 0 of the plan.
QuorvelPlanValue *plan_walk(const QuorvelPlan *plan, QuorvelElement *element, int *status);

// Child row `index` of element row `row`, NULL when either is out of range.
const QuorvelPlanChildRow *plan_child_row(const QuorvelPlan *plan, int64_t row, int64_t index);

inline void plan_set_status(int *status, int value) {
  if (status) *status = value;
}
