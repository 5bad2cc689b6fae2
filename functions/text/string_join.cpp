// string-join: the string values of the items of the first argument with a
// separator between neighbours.
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/support/core_functions.h"
#include "functions/support/handler_support.h"
#include "xpath/values/node_array.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/number_text.h"

namespace {

// Joins the text of a sequence's items, with a separator between neighbours, in a buffer that
// grows as needed. The handler evaluates both arguments first, then appends item by item; a failed
// allocation sets the full flag, which stops the loop and makes the handler free the buffer and
// return nullptr.
struct JoinBuffer {
  char *data = nullptr;
  size_t length = 0;
  size_t capacity = 0;
  bool full = false;  // could not grow: the join fails rather than answer a part

  void append(const char *text) {
    size_t n = std::strlen(text);
    if (full) return;
    if (length + n + 1 > capacity) {
      // Doubling keeps the number of reallocations low: with 60 bytes held and 10 to add, 71 are
      // needed and 64 becomes 128.
      size_t grown = capacity ? capacity : 64;
      while (length + n + 1 > grown) grown *= 2;
      // Kept in its own variable because data stays valid when realloc fails and must still be
      // freed.
      auto *bigger = static_cast<char *>(qv::rt_realloc(data, grown));
      if (!bigger) {
        full = true;
        return;
      }
      data = bigger;
      capacity = grown;
    }
    std::memcpy(data + length, text, n);
    length += n;
    data[length] = '\0';
  }
};

}  // namespace

XPATH_CORE_HANDLER(xpath_func_string_join) {
  (void)user_data, (void)min_args, (void)max_args;
  QuorvelXPathResult *items = fn_eval_atomized_arg(ctx, args, nargs, 0);
  if (!items) return nullptr;
  char *separator = nullptr;
  if (nargs >= 2 && !fn_eval_string_param(ctx, args, nargs, 1, true, &separator)) {
    xpath_result_free(items);
    return nullptr;
  }
  JoinBuffer out;
  // Forces the first allocation, so an empty sequence yields "" and not a NULL buffer.
  out.append("");
  if (items->kind == QUORVEL_XPATH_NODESET && items->value.nodes) {
    const XPathNodeArray *array = items->value.nodes;
    for (uint64_t i = 0; i < array->count && !out.full; ++i) {
      char *text = get_node_text(array->items[i]);
      if (!text) {
        out.full = true;
        break;
      }
      // Decided by position, not by content: "a", "" and "b" joined with "-" give "a--b".
      if (i > 0 && separator) out.append(separator);
      out.append(text);
      qv::rt_free(text);
    }
  } else {
    char *text = fn_result_text(ctx, items);
    if (text) out.append(text);
    else out.full = true;
    qv::rt_free(text);
  }
  xpath_result_free(items);
  qv::rt_free(separator);
  if (out.full) {
    qv::rt_free(out.data);
    return nullptr;
  }
  return fn_string_result(out.data);
}
