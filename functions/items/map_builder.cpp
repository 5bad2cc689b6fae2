// The map builder: collecting entries, encoding them as a map text and
// wrapping that text as a one-item sequence result.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/items/map_field_builds.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

bool map_entries_push(XPathMapBuilder *builder, const char *key, size_t key_len, const char *value,
                      size_t value_len) {
  if (builder->count == builder->capacity) {
    uint64_t capacity = builder->capacity ? builder->capacity * 2 : 8;
    auto **keys = static_cast<char **>(qv::rt_realloc(builder->keys, capacity * sizeof(char *)));
    // Each grown block is stored at once, because the old pointer is no longer valid after a
    // successful realloc. If only the keys grow, capacity stays as it was and the next push tries
    // again.
    if (keys) builder->keys = keys;
    auto **values = keys ? static_cast<char **>(qv::rt_realloc(builder->values, capacity * sizeof(char *))) : nullptr;
    if (values) builder->values = values;
    if (!keys || !values) {  // keep every stored entry; only this pair is lost
      builder->failed = 1;
      return false;
    }
    builder->capacity = capacity;
  }
  char *k = qv::rt_strndup(key, key_len);
  // Both copies are made before anything is stored, so a failure leaves no half pair behind.
  char *v = k ? qv::rt_strndup(value, value_len) : nullptr;
  if (!v) {
    qv::rt_free(k);
    builder->failed = 1;
    return false;
  }
  builder->keys[builder->count] = k;
  builder->values[builder->count] = v;
  // Raised last, so every index below count has both texts; encoding and freeing rely on that.
  ++builder->count;
  return true;
}

void xpath_map_builder_add(XPathMapBuilder *builder, const char *key, const char *value) {
  // A NULL key is dropped without setting failed, so the map can still be finished.
  if (!builder || !key) return;
  if (!value) value = "";
  // The return value can be ignored because a lost pair is recorded in failed, which
  // xpath_map_builder_finish checks.
  map_entries_push(builder, key, std::strlen(key), value, std::strlen(value));
}

char *xpath_map_encode(const XPathMapBuilder *builder) {
  size_t n = builder->count;
  // One block holds the n keys followed by the n values: with 3 entries, keys are at 0 to 2 and
  // values at 3 to 5. The extra element keeps the size above zero for an empty builder.
  auto *views = static_cast<std::string_view *>(qv::rt_alloc((2 * n + 1) * sizeof(std::string_view)));
  if (!views) return nullptr;
  for (size_t i = 0; i < n; ++i) {
    views[i] = builder->keys[i];
    views[n + i] = builder->values[i];
  }
  // An array is encoded from the second half alone; its keys are not passed on.
  char *text = builder->array ? xpath_carrier_array_encode(views + n, n) : xpath_carrier_map_encode(views, views + n, n);
  qv::rt_free(views);
  return text;
}

QuorvelXPathResult *xpath_map_value(const XPathMapBuilder *builder) {
  // map_text_result frees the text and turns a NULL from a failed encoding into a NULL result.
  return map_text_result(xpath_map_encode(builder));
}

void map_entries_free(XPathMapBuilder *builder) {
  for (uint64_t i = 0; i < builder->count; ++i) {
    qv::rt_free(builder->keys[i]);
    qv::rt_free(builder->values[i]);
  }
  qv::rt_free(builder->keys);
  qv::rt_free(builder->values);
  *builder = XPathMapBuilder{};
}

QuorvelXPathResult *xpath_map_builder_finish(XPathMapBuilder *builder) {
  if (!builder) return nullptr;
  QuorvelXPathResult *result = builder->failed ? nullptr : xpath_map_value(builder);
  // The builder is used up even on failure, so the caller must not touch it again.
  map_entries_free(builder);
  qv::rt_free(builder);
  return result;
}
