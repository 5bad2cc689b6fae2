// Read access to result values.
#include <cstring>

#include "output/plan.h"

extern "C" {

// Reads fields of finished result values for C callers, without changing or copying anything. A
// NULL value yields 0 or NULL, which can equal a genuine field value. Strings and children are
// handed out as the stored pointers. The int, float and bool getters instead return 0 on success
// and 1 on refusal, and write *out only on success.
QUORVEL_API int quorvel_plan_value_kind(const QuorvelPlanValue *value) { return value ? value->kind : 0; }
QUORVEL_API const char *quorvel_plan_value_name(const QuorvelPlanValue *value) {
  return value ? value->name : nullptr;
}
QUORVEL_API int quorvel_plan_value_type_tag(const QuorvelPlanValue *value) { return value ? value->type_tag : 0; }
QUORVEL_API const char *quorvel_plan_value_string(const QuorvelPlanValue *value) {
  return value ? value->text : nullptr;
}
QUORVEL_API size_t quorvel_plan_value_length(const QuorvelPlanValue *value) { return value ? value->length : 0; }
QUORVEL_API uint64_t quorvel_plan_value_position(const QuorvelPlanValue *value) {
  return value ? value->position : 0;
}
QUORVEL_API int quorvel_plan_value_node_kind(const QuorvelPlanValue *value) { return value ? value->node_kind : 0; }
// Index 0 is also what a NULL value gives, so the two cannot be told apart by the result.
QUORVEL_API int32_t quorvel_plan_value_order_index(const QuorvelPlanValue *value) {
  return value ? value->order_index : 0;
}
QUORVEL_API size_t quorvel_plan_value_count(const QuorvelPlanValue *value) { return value ? value->child_count : 0; }

// Children come in stored order; order_index is not consulted.
QUORVEL_API const QuorvelPlanValue *quorvel_plan_value_at(const QuorvelPlanValue *value, size_t index) {
  return value && index < value->child_count ? value->children[index] : nullptr;
}

QUORVEL_API const char *quorvel_plan_value_attribute(const QuorvelPlanValue *value, const char *key) {
  if (!value || !key) return nullptr;
  for (uint32_t i = 0; i < value->attribute_count; ++i) {
    // Names match byte for byte and the first match wins. An attribute stored with a NULL value
    // gives the same answer as a missing one.
    if (value->attribute_names[i] && std::strcmp(value->attribute_names[i], key) == 0) {
      return value->attribute_values[i];
    }
  }
  return nullptr;
}

QUORVEL_API size_t quorvel_plan_value_attribute_count(const QuorvelPlanValue *value) {
  return value ? value->attribute_count : 0;
}

QUORVEL_API int quorvel_plan_value_int(const QuorvelPlanValue *value, int64_t *out) {
  // The tag must match as well as the typed flag: a value parsed as a float is refused here, not
  // converted.
  if (!value || !out || !value->typed || value->type_tag != QUORVEL_PLAN_TYPE_INT) return 1;
  *out = value->integer;
  return 0;
}

QUORVEL_API int quorvel_plan_value_float(const QuorvelPlanValue *value, double *out) {
  if (!value || !out || !value->typed || value->type_tag != QUORVEL_PLAN_TYPE_FLOAT) return 1;
  *out = value->real;
  return 0;
}

QUORVEL_API int quorvel_plan_value_bool(const QuorvelPlanValue *value, int32_t *out) {
  if (!value || !out || !value->typed || value->type_tag != QUORVEL_PLAN_TYPE_BOOL) return 1;
  *out = value->boolean;
  return 0;
}

}  // extern "C"
