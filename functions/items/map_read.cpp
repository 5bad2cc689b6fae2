// Reading maps: entries into a builder, a value by key, the maps among an
// argument's items and the members of an array argument.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/map_keys.h"
#include "functions/support/handler_support.h"
#include "functions/support/text_algorithms.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"

// Decodes into key and value arrays owned here, then pushes the pairs in field order. Both arrays
// are freed whatever the outcome. A failed push stops the loop but leaves the earlier entries in
// the builder, so its owner must still free it after false.
bool map_entries_decode(XPathMapBuilder *builder, const char *map_text) {
  char **keys = nullptr, **values = nullptr;
  size_t count = 0;
  // The values keep their derived-type marks: a builder writes them again.
  if (!xpath_carrier_map_entries_marked(map_text, &keys, &values, &count)) return false;
  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i)
    ok = map_entries_push(builder, keys[i], std::strlen(keys[i]), values[i], std::strlen(values[i]));
  free_items(keys, count);
  free_items(values, count);
  return ok;
}

// Arrays pass as well as maps, since an array is a map text with a mark of its own. The pointer
// returned belongs to the item and lasts no longer than it does.
const char *map_text_of(const QuorvelNode *item) {
  if (!item || xpath_item_is_marker(item) || item->kind != QUORVEL_NODE_ITEM) return nullptr;
  const char *text = as_carrier(item)->text;
  return xpath_carrier_is_map(text) ? text : nullptr;
}

// Looks only at the first item of the result. The value found is a view into the map text, so it
// is decoded into a new string that the caller frees.
char *xpath_map_lookup_result(const QuorvelXPathResult *result, const char *key) {
  if (!result || !key) return nullptr;
  const char *text = map_text_of(fn_first_item(result));
  std::string_view value;
  if (xpath_carrier_map_find(text, key, &value) != 1) return nullptr;
  bool malformed = false;
  return xpath_carrier_field_decode(value, &malformed);
}

// A null result fits any kind, and Any accepts everything. An empty sequence fits Maps and Arrays
// but not Map or Array, which need exactly one item. A misfit is reported here, so callers only
// clean up.
bool container_result_fits(XPathEvalContext *ctx, const QuorvelXPathResult *result, ContainerKind kind) {
  if (kind == ContainerKind::Any || result == nullptr) return true;
  const XPathNodeArray *items = result->kind == QUORVEL_XPATH_NODESET ? result->value.nodes : nullptr;
  const uint64_t count = items != nullptr ? items->count : 0;
  // An atomic result other than a node-set is one item that is no map.
  const bool many = kind == ContainerKind::Maps || kind == ContainerKind::Arrays;
  const bool arrays = kind == ContainerKind::Array || kind == ContainerKind::Arrays;
  bool fits = result->kind == QUORVEL_XPATH_NODESET && (many || count == 1);
  for (uint64_t i = 0; fits && i < count; ++i) {
    const char *text = map_text_of(items->items[i]);
    // Being a map text is not enough: the array mark must also agree with the kind, or an array
    // would pass for a map.
    fits = text != nullptr && xpath_carrier_is_array(text) == arrays;
  }
  if (!fits) {
    const char *message = many ? (arrays ? "the argument must be a sequence of array(*)"
                                         : "the argument must be a sequence of map(*)")
                               : (arrays ? "the argument must be a single array(*)"
                                         : "the argument must be a single map(*)");
    fn_coded_error(ctx, "XPTY0004", message);
  }
  return fits;
}

// With Any, items that are neither map nor array are skipped silently. The evaluated argument is
// freed here; the builder stays with the caller, also on failure.
bool map_entries_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index,
                     XPathMapBuilder *builder, ContainerKind kind) {
  if (!ctx) return false;
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, index);
  if (!r) return false;
  bool ok = container_result_fits(ctx, r, kind);
  if (ok && r->kind == QUORVEL_XPATH_NODESET && r->value.nodes) {
    const XPathNodeArray *items = r->value.nodes;
    for (uint64_t i = 0; i < items->count && ok; ++i)
      if (const char *text = map_text_of(items->items[i])) {
        ok = map_entries_decode(builder, text);
        // The last map or array decoded sets the flag.
        builder->array = xpath_carrier_is_array(text);
      }
  }
  xpath_result_free(r);
  return ok;
}

// Sorts members by the position in their key, since fields may be written in any order. Keys 3, 1,
// 1 fill slots 2 and 0, the second 1 is dropped, and closing the gap gives a count of 2. Null with
// *failed false means an array without members.
char **array_members_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t *count, bool *failed) {
  *count = 0;
  *failed = false;
  XPathMapBuilder entries{};
  if (!map_entries_arg(ctx, args, nargs, 0, &entries, ContainerKind::Array) || entries.failed) {
    *failed = true;
    map_entries_free(&entries);
    return nullptr;
  }
  size_t n = entries.count;
  char **slots = n ? static_cast<char **>(qv::rt_calloc(n, sizeof(char *))) : nullptr;
  if (n && !slots) *failed = true;
  for (size_t i = 0; slots && i < n; ++i) {
    // The key's integer prefix; out-of-range and repeated positions are ignored.
    int64_t position = 0;
    bool range_error = false;
    if (!xpath_read_int64(entries.keys[i], &position, &range_error) || range_error) continue;
    if (position < 1 || static_cast<uint64_t>(position) > n || slots[position - 1]) continue;
    slots[position - 1] = entries.values[i];
    // Clearing the builder's pointer hands the text to the slot; otherwise map_entries_free would
    // free it while the slot still holds it.
    entries.values[i] = nullptr;
  }
  map_entries_free(&entries);
  size_t kept = 0;
  // Compacts in place: kept never passes i, so no unread slot is overwritten.
  for (size_t i = 0; slots && i < n; ++i)
    if (slots[i]) slots[kept++] = slots[i];
  // A failed allocation also ends here, with slots null and *failed already set.
  if (kept == 0) {
    qv::rt_free(slots);
    return nullptr;
  }
  *count = kept;
  return slots;
}
