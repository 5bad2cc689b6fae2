// array:head, array:tail, array:reverse, array:subarray, array:insert-before
// and array:join: new arrays made of the members of others, each member
// kept as the item text it is stored as. Positions outside the array are
// FOAY0001, a negative length FOAY0002.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "functions/maps/map_array_args.h"
#include "functions/maps/map_array_functions.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/value_carrier.h"

namespace {

// The members of the array argument 0, freed with the record.
struct Members {
  char **texts = nullptr;
  size_t count = 0;
  bool failed = false;
  ~Members() { free_items(texts, count); }
};

// Success is judged by the failed flag alone, so an empty array passes and each handler that needs
// a member tests the count itself.
bool read_members(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, Members *members) {
  members->texts = array_members_arg(ctx, args, nargs, &members->count, &members->failed);
  return !members->failed;
}


}  // namespace

// A new array of the given member texts, in order.
QuorvelXPathResult *array_result(const char *const *texts, size_t count, bool reversed) {
  // At least one slot is requested, so a null pointer here means a failed allocation, not an empty
  // array.
  auto *views = static_cast<std::string_view *>(qv::rt_alloc((count > 0 ? count : 1) * sizeof(std::string_view)));
  if (views == nullptr) return nullptr;
  // The views borrow the texts, which must outlive the encoding. Reversed with count 3, i = 0, 1,
  // 2 reads texts 2, 1, 0.
  for (size_t i = 0; i < count; ++i) views[i] = texts[reversed ? count - 1 - i : i];
  char *text = xpath_carrier_array_encode(views, count);
  qv::rt_free(views);
  if (text == nullptr) return nullptr;
  QuorvelXPathResult *result = xpath_single_carrier_result(text, std::strlen(text));
  qv::rt_free(text);
  return result;
}

XPATH_CORE_HANDLER(fn_array_head) {
  FN_UNUSED_EXTRAS;
  Members members;
  if (!read_members(ctx, args, nargs, &members)) return nullptr;
  if (members.count == 0) return fn_coded_error(ctx, "FOAY0001", "array:head of an empty array");
  return xpath_item_text_result(ctx, members.texts[0]);
}

XPATH_CORE_HANDLER(fn_array_tail) {
  FN_UNUSED_EXTRAS;
  Members members;
  if (!read_members(ctx, args, nargs, &members)) return nullptr;
  if (members.count == 0) return fn_coded_error(ctx, "FOAY0001", "array:tail of an empty array");
  // The empty case has already returned, so count - 1 cannot wrap; one member gives count 0 and an
  // empty array.
  return array_result(members.texts + 1, members.count - 1, false);
}

XPATH_CORE_HANDLER(fn_array_reverse) {
  FN_UNUSED_EXTRAS;
  Members members;
  if (!read_members(ctx, args, nargs, &members)) return nullptr;
  return array_result(members.texts, members.count, true);
}

XPATH_CORE_HANDLER(fn_array_subarray) {
  FN_UNUSED_EXTRAS;
  Members members;
  int64_t start = 1, length = 0;
  if (!read_members(ctx, args, nargs, &members) || !map_position_arg(ctx, args, nargs, 1, &start)) return nullptr;
  auto size = static_cast<int64_t>(members.count);
  if (nargs > 2 && !map_position_arg(ctx, args, nargs, 2, &length)) return nullptr;
  // Without a third argument the slice runs to the end: size 5 and start 3 give length 3.
  if (nargs <= 2) length = size - start + 1;
  // Start may be size + 1, which leaves room only for an empty slice. Testing start before length
  // matters: size 3, start 9 and no length argument compute -5, yet report the bad start, not a
  // negative length.
  if (start < 1 || start > size + 1) return fn_coded_error(ctx, "FOAY0001", "array:subarray beyond the array's bounds");
  if (length < 0) return fn_coded_error(ctx, "FOAY0002", "array:subarray with a negative length");
  // Subtracting from the size avoids the overflow that start + length could hit with a huge
  // length. For size 3 and start 2 the longest slice is 2.
  if (length > size + 1 - start) return fn_coded_error(ctx, "FOAY0001", "array:subarray beyond the array's bounds");
  return array_result(members.texts + (start - 1), static_cast<size_t>(length), false);
}

XPATH_CORE_HANDLER(fn_array_insert_before) {
  FN_UNUSED_EXTRAS;
  Members members;
  int64_t position = 1;
  char *member = nullptr;
  if (!read_members(ctx, args, nargs, &members) || !map_position_arg(ctx, args, nargs, 1, &position)) return nullptr;
  // Position count + 1 is allowed and appends.
  if (position < 1 || position > static_cast<int64_t>(members.count) + 1)
    return fn_coded_error(ctx, "FOAY0001", "array:insert-before beyond the array's bounds");
  // Read only after the position check, so that error return has no member text to free.
  if (!map_member_arg(ctx, args, nargs, 2, &member)) return nullptr;
  auto **texts = static_cast<const char **>(qv::rt_alloc((members.count + 1) * sizeof(char *)));
  QuorvelXPathResult *result = nullptr;
  if (texts != nullptr) {
    size_t at = static_cast<size_t>(position - 1);
    // k advances only when an old member is taken. With 2 members and position 2, at is 1: slot 0
    // gets member 0, slot 1 the new one, slot 2 member 1.
    for (size_t i = 0, k = 0; i <= members.count; ++i) texts[i] = i == at ? member : members.texts[k++];
    result = array_result(texts, members.count + 1, false);
  }
  // Only the pointer table goes here; the old texts still belong to members.
  qv::rt_free(texts);
  qv::rt_free(member);
  return result;
}

XPATH_CORE_HANDLER(fn_array_join) {
  FN_UNUSED_EXTRAS;
  QuorvelXPathResult *arrays = fn_eval_arg(ctx, args, nargs, 0);
  if (arrays == nullptr) return nullptr;
  if (!container_result_fits(ctx, arrays, ContainerKind::Arrays)) {
    xpath_result_free(arrays);
    return nullptr;
  }
  // Collects the texts taken from each array and frees them on every return below, after
  // array_result has read them.
  Members all;
  size_t capacity = 0;
  bool ok = true;
  uint64_t count = arrays->kind == QUORVEL_XPATH_NODESET && arrays->value.nodes ? arrays->value.nodes->count : 0;
  for (uint64_t i = 0; ok && i < count; ++i) {
    QuorvelNode *item = arrays->value.nodes->items[i];
    const char *text = !xpath_item_is_marker(item) && item->kind == QUORVEL_NODE_ITEM ? as_carrier(item)->text : "";
    char **members = nullptr;
    size_t n = 0;
    // Each array gives its members as they are: an array or a map member
    // stays one member.
    if (!xpath_carrier_is_array(text) || !xpath_carrier_array_members(text, &members, &n)) {
      ok = false;
      fn_coded_error(ctx, "XPTY0004", "array:join takes a sequence of arrays");
      break;
    }
    // Growing to twice the need keeps reallocations few: a first array of 3 reserves 6 slots, a
    // total of 7 then reserves 14. Empty arrays reserve nothing.
    if (all.count + n > capacity) {
      size_t grown = (all.count + n) * 2;
      auto *texts = static_cast<char **>(qv::rt_realloc(all.texts, grown * sizeof(char *)));
      if (texts == nullptr) {
        // These texts have not moved into all yet, so they are freed here; all.texts still holds
        // the old block for its destructor.
        free_items(members, n);
        ok = false;
        break;
      }
      all.texts = texts;
      capacity = grown;
    }
    for (size_t k = 0; k < n; ++k) all.texts[all.count++] = members[k];
    // The texts now belong to all, so only the table is freed; free_items here would free them
    // twice.
    qv::rt_free(members);
  }
  xpath_result_free(arrays);
  return ok ? array_result(all.texts, all.count, false) : nullptr;
}
