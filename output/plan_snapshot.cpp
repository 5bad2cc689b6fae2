// Packed copies of a value's child names and captured attributes, for
// callers that read them in one call: every string with its NUL one after
// the other, each string's starting offset, and the total after the last.
#include <cstring>

#include "output/plan.h"

namespace {

// Bytes needed for the strings (a NULL string takes none).
int64_t packed_size(const char *const *strings, size_t count) {
  int64_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    if (strings[i]) total += static_cast<int64_t>(std::strlen(strings[i])) + 1;
  }
  return total;
}

void pack(const char *text, char *buffer, int64_t *offsets, size_t i, int64_t *used) {
  if (!text) {
    offsets[i] = -1;
    return;
  }
  size_t length = std::strlen(text) + 1;
  std::memcpy(buffer + *used, text, length);
  offsets[i] = *used;
  *used += static_cast<int64_t>(length);
}

int64_t child_names_size(const QuorvelPlanValue *value) {
  int64_t total = 0;
  for (uint32_t i = 0; i < value->child_count; ++i) {
    const char *name = value->children[i]->name;
    // A child without name takes no bytes when packed but is counted as one,
    // so the size asked for always covers the packing.
    total += name ? static_cast<int64_t>(std::strlen(name)) + 1 : 1;
  }
  return total;
}

}  // namespace

extern "C" {

QUORVEL_API int64_t quorvel_plan_value_children_snapshot(const QuorvelPlanValue *value, char *names,
                                                         size_t names_size, int64_t *name_offsets,
                                                         uint8_t *type_tags, const QuorvelPlanValue **children) {
  if (!value) return 0;
  int64_t needed = child_names_size(value);
  if (!names || !name_offsets || !type_tags || !children || names_size < static_cast<size_t>(needed)) return needed;
  int64_t used = 0;
  for (uint32_t i = 0; i < value->child_count; ++i) {
    const QuorvelPlanValue *child = value->children[i];
    pack(child->name, names, name_offsets, i, &used);
    type_tags[i] = child->type_tag;
    children[i] = child;
  }
  name_offsets[value->child_count] = used;
  return 0;
}

QUORVEL_API int64_t quorvel_plan_value_attributes_snapshot(const QuorvelPlanValue *value, char *names,
                                                           size_t names_size, int64_t *name_offsets,
                                                           char *values, size_t values_size,
                                                           int64_t *value_offsets) {
  if (!value) return 0;
  const size_t count = value->attribute_count;
  int64_t names_needed = packed_size(value->attribute_names, count);
  int64_t values_needed = packed_size(value->attribute_values, count);
  if (!names || !values || names_size == 0 || values_size == 0) {
    return names_needed > values_needed ? names_needed : values_needed;
  }
  if (!name_offsets || !value_offsets || names_size < static_cast<size_t>(names_needed) ||
      values_size < static_cast<size_t>(values_needed)) {
    return -1;
  }
  int64_t names_used = 0, values_used = 0;
  for (size_t i = 0; i < count; ++i) {
    pack(value->attribute_names[i], names, name_offsets, i, &names_used);
    pack(value->attribute_values[i], values, value_offsets, i, &values_used);
  }
  name_offsets[count] = names_used;
  value_offsets[count] = values_used;
  return 0;
}

}  // extern "C"
