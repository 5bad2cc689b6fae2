// array:flatten and map:find: walks through arrays, maps and sequences at
// any depth. The walk keeps its own stack of item texts, so no depth of
// nesting costs call stack.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/maps/higher_order_support.h"
#include "functions/support/library_functions.h"
#include "functions/maps/map_array_args.h"
#include "functions/maps/map_array_functions.h"
#include "functions/items/sequence_items.h"
#include "xpath/values/map_keys.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/item_texts.h"

namespace {

// A stack of owned item texts; a text popped belongs to the caller.
class TextStack {
 public:
  TextStack() = default;
  TextStack(const TextStack &) = delete;
  TextStack &operator=(const TextStack &) = delete;
  ~TextStack() {
    for (char *text : texts_) qv::rt_free(text);
  }

  bool empty() const { return texts_.empty(); }
  char *pop() {
    char *text = texts_.back();
    texts_.pop();
    return text;
  }
  // Pushes the texts in reverse so that they pop in order; takes the array
  // and its texts over (also when memory runs out: false then).
  bool push_all(char **texts, size_t count) {
    bool ok = texts_.reserve(count);
    for (size_t i = count; ok && i > 0; --i) ok = texts_.push(texts[i - 1]);
    if (!ok) free_items(texts, count);
    else qv::rt_free(texts);
    return ok;
  }
  bool push_copy(const char *text) {
    char *copy = qv::rt_strdup(text ? text : "");
    if (!copy || !texts_.push(copy)) {
      qv::rt_free(copy);
      return false;
    }
    return true;
  }

 private:
  qv::GrowableArray<char *, 16> texts_;
};

// Pushes the items of a sequence text or the members of an array text,
// each with its derived-type mark; false for other texts (*failed when
// memory ran out).
bool push_parts(TextStack *stack, const char *text, bool *failed) {
  char **parts = nullptr;
  size_t count = 0;
  if (xpath_carrier_is_sequence(text)) {
    if (!xpath_carrier_sequence_items_marked(text, &parts, &count)) return !(*failed = true);
  } else if (xpath_carrier_is_array(text)) {
    if (!xpath_carrier_array_members_marked(text, &parts, &count)) return !(*failed = true);
  } else {
    return false;
  }
  if (!stack->push_all(parts, count)) *failed = true;
  return true;
}

// The items of argument 0 as texts on a stack, first item on top.
bool stack_argument(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, TextStack *stack) {
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (!r) return false;
  char *text = xpath_item_text_typed_of(ctx, r);
  xpath_result_free(r);
  bool failed = text == nullptr;
  if (text && !push_parts(stack, text, &failed) && !failed) failed = !stack->push_copy(text);
  qv::rt_free(text);
  return !failed;
}

// The found values of map:find, owned.
struct Found {
  qv::GrowableArray<char *, 8> texts;
  ~Found() {
    for (char *text : texts) qv::rt_free(text);
  }
  // Takes the text over; false when it is NULL or memory runs out.
  bool add(char *text) {
    if (text != nullptr && texts.push(text)) return true;
    qv::rt_free(text);
    return false;
  }
};

}  // namespace

// array:flatten($input): every item of the input, with each array replaced
// by its flattened members, in order.
XPATH_CORE_HANDLER(fn_array_flatten) {
  FN_UNUSED_EXTRAS;
  TextStack stack;
  if (!stack_argument(ctx, args, nargs, &stack)) return nullptr;
  QuorvelXPathResult *seq = seq_new();
  bool ok = seq != nullptr;
  while (ok && !stack.empty()) {
    char *text = stack.pop();
    bool failed = false;
    if (!push_parts(&stack, text, &failed)) ok = xpath_item_text_add(ctx, seq->value.nodes, text);
    ok = ok && !failed;
    qv::rt_free(text);
  }
  return finish_seq(seq, ok);
}

// map:find($input, $key): an array of the values stored under the key in
// every map found in the input, however deeply inside arrays and maps, in
// the order a depth-first walk meets them.
XPATH_CORE_HANDLER(fn_map_find) {
  FN_UNUSED_EXTRAS;
  TextStack stack;
  if (!stack_argument(ctx, args, nargs, &stack)) return nullptr;
  char *key = nullptr;
  if (!map_value_arg(ctx, args, nargs, 1, &key)) return nullptr;
  Found found;
  bool ok = true;
  while (ok && !stack.empty()) {
    char *text = stack.pop();
    bool failed = false;
    if (!push_parts(&stack, text, &failed) && !failed && xpath_carrier_is_map(text)) {
      char **keys = nullptr, **values = nullptr;
      size_t count = 0;
      ok = xpath_carrier_map_entries_marked(text, &keys, &values, &count) != 0;
      for (size_t i = 0; ok && i < count; ++i) {
        bool failed = false;
        if (xpath_map_keys_same(keys[i], key, &failed)) ok = found.add(qv::rt_strdup(values[i]));
        ok = ok && !failed;
      }
      free_items(keys, count);
      if (ok) ok = stack.push_all(values, count);
      else free_items(values, count);
    }
    ok = ok && !failed;
    qv::rt_free(text);
  }
  qv::rt_free(key);
  return ok ? array_result(found.texts.data(), found.texts.size(), false) : nullptr;
}
