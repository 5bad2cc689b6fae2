// array:get, array:append, array:put and array:remove. Arrays are maps keyed "1" to "n"; each handler builds a new
// one. A missing or failing argument fails the call.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "functions/maps/map_array_args.h"
#include "functions/maps/map_array_functions.h"
#include "functions/items/sequence_items.h"
#include "functions/support/text_algorithms.h"
#include "xpath/values/carrier_format.h"

namespace {

// Reads an array argument as a list of entries, checks the position asked for and builds the
// answer from the changed list. Positions become decimal text through key_of, whose KeyText is
// returned by value and so needs no allocation, and are looked up as keys. In the handlers that
// change an array, builders and texts start out empty and every path runs to one cleanup at the
// end. A NULL result means a failed call.
struct KeyText {
  char text[24];
};

KeyText key_of(int64_t position) {
  KeyText k{};
  // The lowest int64_t takes 20 characters with its sign, so the number fits and leaves a byte for
  // the NUL.
  auto end = std::to_chars(k.text, k.text + sizeof k.text - 1, position).ptr;
  *end = '\0';
  return k;
}

// A position outside the array fails the call (FOAY0001).
QuorvelXPathResult *out_of_bounds(XPathEvalContext *ctx, int64_t position) {
  // The longest message has 15 + 20 + 17 = 52 characters, so it is not cut.
  char message[64];
  std::snprintf(message, sizeof message, "array position %lld is out of bounds", static_cast<long long>(position));
  return fn_coded_error(ctx, "FOAY0001", message);
}

bool holds_key(const XPathMapBuilder &entries, const char *key) {
  for (uint64_t i = 0; i < entries.count; ++i)
    if (std::strcmp(entries.keys[i], key) == 0) return true;
  return false;
}

}  // namespace

XPATH_CORE_HANDLER(fn_array_get) {
  FN_UNUSED_EXTRAS;
  int64_t position = 1;
  if (!map_position_arg(ctx, args, nargs, 1, &position)) return nullptr;
  bool absent = false;
  // Positions below 1 need no test of their own: no member has the key "0" or "-1", so they come
  // back as absent.
  QuorvelXPathResult *value = map_value_if_present(ctx, args, nargs, key_of(position).text, ContainerKind::Array, &absent);
  return absent ? out_of_bounds(ctx, position) : value;
}

XPATH_CORE_HANDLER(fn_array_append) {
  FN_UNUSED_EXTRAS;
  XPathMapBuilder entries{};
  char *value = nullptr;
  QuorvelXPathResult *result = nullptr;
  if (map_entries_arg(ctx, args, nargs, 0, &entries, ContainerKind::Array) && map_member_arg(ctx, args, nargs, 1, &value)) {
    // The new member takes the next key: after three members that is "4".
    KeyText key = key_of(static_cast<int64_t>(entries.count) + 1);
    map_entries_push(&entries, key.text, std::strlen(key.text), value, std::strlen(value));
    // The builder remembers a failed push, so the flag is tested here instead of the return value
    // above.
    if (!entries.failed) result = xpath_map_value(&entries);
  }
  map_entries_free(&entries);
  qv::rt_free(value);
  return result;
}

XPATH_CORE_HANDLER(fn_array_put) {
  FN_UNUSED_EXTRAS;
  int64_t position = 1;
  XPathMapBuilder entries{};
  char *value = nullptr;
  QuorvelXPathResult *result = nullptr;
  if (map_position_arg(ctx, args, nargs, 1, &position) && map_entries_arg(ctx, args, nargs, 0, &entries, ContainerKind::Array) &&
      map_member_arg(ctx, args, nargs, 2, &value)) {
    KeyText key = key_of(position);
    // Only an existing member can be replaced; position 4 of three members is an error, not an
    // append.
    result = holds_key(entries, key.text) ? map_put_entry(&entries, key.text, value) : out_of_bounds(ctx, position);
  }
  map_entries_free(&entries);
  qv::rt_free(value);
  return result;
}

// array:remove takes a sequence of positions (XPath 3.1): every member at
// one of them goes, and each must lie within the array (FOAY0001).
XPATH_CORE_HANDLER(fn_array_remove) {
  FN_UNUSED_EXTRAS;
  XPathMapBuilder entries{}, out{};
  ItemList positions;
  QuorvelXPathResult *result = nullptr;
  bool *removed = nullptr;
  bool ok = map_entries_arg(ctx, args, nargs, 0, &entries, ContainerKind::Array) && !entries.failed &&
            collect_atoms_raw(ctx, args, nargs, 1, &positions);
  if (ok) {
    // One slot more than there are members, so that positions index it directly from 1; slot 0
    // stays unused.
    removed = static_cast<bool *>(qv::rt_calloc(entries.count + 1, sizeof(bool)));
    ok = removed != nullptr;
  }
  for (size_t i = 0; ok && i < positions.count; ++i) {
    const char *text = positions.items[i] != nullptr ? positions.items[i] : "";
    const char letter = carrier_letter(text);
    if (letter != 0 && letter != kCarrierNumber && letter != kCarrierUntypedAtomic) {
      fn_coded_error(ctx, "XPTY0004", "array:remove takes xs:integer positions");
      ok = false;
      break;
    }
    // A tagged item has its number behind two leading characters; an untagged text is read from
    // its start.
    const char *digits = letter != 0 ? text + 2 : text;
    int64_t position = 0;
    bool range_error = false;
    size_t used = xpath_read_int64(digits, &position, &range_error);
    if (used == 0 || digits[used] != '\0' || range_error || position < 1 ||
        static_cast<uint64_t>(position) > entries.count) {
      // Without a readable value there is no position to report, so INT64_MIN takes its place in
      // the message.
      out_of_bounds(ctx, used == 0 || range_error ? INT64_MIN : position);
      ok = false;
    } else {
      // A position given twice just sets the same flag again. Nothing is removed until all
      // positions have been checked.
      removed[position] = true;
    }
  }
  if (ok) {
    int64_t next = 0;
    for (uint64_t i = 0; i < entries.count && !out.failed; ++i) {
      int64_t at = 0;
      bool range_error = false;
      // The position of a member is read from its key, not taken from its place in the list.
      xpath_read_int64(entries.keys[i], &at, &range_error);
      if (!range_error && at >= 1 && static_cast<uint64_t>(at) <= entries.count && removed[at]) continue;
      // Members that stay are renumbered without gaps: after removing 2 from three members, key
      // "3" becomes "2".
      KeyText key = key_of(++next);
      map_entries_push(&out, key.text, std::strlen(key.text), entries.values[i], std::strlen(entries.values[i]));
    }
    // The new builder starts with a cleared flag, so the mark of the source array is carried over.
    out.array = entries.array;
    if (!out.failed) result = xpath_map_value(&out);
  }
  item_list_free(&positions);
  qv::rt_free(removed);
  map_entries_free(&out);
  map_entries_free(&entries);
  return result;
}
