// The attribute snapshot: every name, value, prefix and namespace URI of an
// element copied into four caller buffers in one call, with offsets.
#include <cstring>

#include "core/records/attribute.h"
#include "core/tree/root_registry.h"

namespace {

enum Group { kNames, kValues, kPrefixes, kUris, kGroups };

struct SnapshotGroup {
  char *buffer;
  size_t capacity;
  int64_t *offsets;
  uint64_t total;             // bytes of the strings with their NULs
  bool taking_part;
};

// The string each group holds for the attribute; NULL when it has none.
void strings_of(QuorvelAttribute *a, QuorvelDocument *doc, const char *out[kGroups]) {
  out[kNames] = attribute_name(a);
  out[kValues] = attribute_value(a, doc);
  const AttributePrefixInfo *info = attribute_prefix_info(a);
  bool prefixed = a->name && std::memchr(a->name, ':', a->name_length);
  out[kPrefixes] = prefixed && info ? info->prefix : nullptr;
  out[kUris] = attribute_namespace(a);
}

// Copies the string at the group's fill position; false when it would not
// fit (the totals of the first pass make that impossible, but the writes
// are bounded by the capacity all the same).
bool put(SnapshotGroup &group, uint64_t &position, size_t index, const char *text) {
  if (!text) {
    group.offsets[index] = -1;
    return true;
  }
  size_t length = std::strlen(text) + 1;
  if (position + length > group.capacity) return false;
  std::memcpy(group.buffer + position, text, length);
  group.offsets[index] = static_cast<int64_t>(position);
  position += length;
  return true;
}

}  // namespace

extern "C" {

QUORVEL_API int64_t quorvel_element_attributes_snapshot(QuorvelElement *element, char *names, size_t names_capacity,
                                                        int64_t *names_offsets, char *values, size_t values_capacity,
                                                        int64_t *values_offsets, char *prefixes,
                                                        size_t prefixes_capacity, int64_t *prefixes_offsets,
                                                        char *uris, size_t uris_capacity, int64_t *uris_offsets) {
  if (!element || element->header.kind != QUORVEL_NODE_ELEMENT) return 0;
  SnapshotGroup groups[kGroups] = {
      {names, names_capacity, names_offsets, 0, true},
      {values, values_capacity, values_offsets, 0, true},
      {prefixes, prefixes_capacity, prefixes_offsets, 0, prefixes && prefixes_capacity},
      {uris, uris_capacity, uris_offsets, 0, uris && uris_capacity},
  };
  QuorvelDocument *doc = quorvel_element_get_document(element);

  // The caller sizes the offsets from the attribute count, so no more
  // records than that are ever taken.
  const uint32_t limit = element->attribute_count;
  size_t count = 0;
  for (QuorvelAttribute *a = attribute_first(element); a && count < limit; a = attribute_next(a), ++count) {
    const char *strings[kGroups];
    strings_of(a, doc, strings);
    for (int g = 0; g < kGroups; ++g)
      if (strings[g]) groups[g].total += std::strlen(strings[g]) + 1;
  }

  if (!names || !names_capacity || !values || !values_capacity) {
    uint64_t largest = 0;
    for (const SnapshotGroup &group : groups) largest = group.total > largest ? group.total : largest;
    return static_cast<int64_t>(largest);
  }
  if (!names_offsets || !values_offsets) return -1;
  for (const SnapshotGroup &group : groups) {
    if (group.taking_part && (!group.offsets || group.capacity < group.total)) return -1;
  }

  uint64_t positions[kGroups] = {0, 0, 0, 0};
  size_t index = 0;
  for (QuorvelAttribute *a = attribute_first(element); a && index < count; a = attribute_next(a), ++index) {
    const char *strings[kGroups];
    strings_of(a, doc, strings);
    for (int g = 0; g < kGroups; ++g) {
      if (groups[g].taking_part && !put(groups[g], positions[g], index, strings[g])) return -1;
    }
  }
  for (int g = 0; g < kGroups; ++g) {
    if (groups[g].taking_part) groups[g].offsets[index] = static_cast<int64_t>(positions[g]);
  }
  return 0;
}

}  // extern "C"
