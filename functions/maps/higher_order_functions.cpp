// function-lookup, function-name, function-arity, for-each, filter, the
// folds, for-each-pair, sort and apply. A function item whose call fails
// fails the whole call: its message stays in the context, and no partial
// answer is handed out as if it were complete.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/maps/higher_order_functions.h"
#include "functions/maps/higher_order_support.h"
#include "functions/support/library_functions.h"
#include "functions/maps/map_array_args.h"
#include "functions/items/sequence_items.h"
#include "xpath/eval/function_lookup.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/conversions.h"
#include "xpath/values/item_texts.h"
#include "xpath/eval/function_registry.h"
#include "xpath/context/operators.h"

namespace {

// The text an item of a list is handed to a function item as: marked with
// its derived type where it has one (xs:byte stays xs:byte in the call).
class ArgumentText {
 public:
  ArgumentText() = default;
  ~ArgumentText() { qv::rt_free(marked_); }
  ArgumentText(const ArgumentText &) = delete;
  ArgumentText &operator=(const ArgumentText &) = delete;

  // The text of item i of the items (`derived` their codes, NULL for none);
  // NULL when memory runs out.
  char *of(char **items, const uint8_t *derived, size_t i) {
    qv::rt_free(marked_);
    marked_ = nullptr;
    if (derived == nullptr || derived[i] == 0) return items[i];
    return marked_ = xpath_item_text_marked(items[i], derived[i]);
  }

 private:
  char *marked_ = nullptr;
};

// Calls the function with each item; `each` sees every result and returns
// false to fail the call.
template <typename Each>
bool for_items(XPathEvalContext *ctx, const char *function, const ItemList &list, Each each) {
  ArgumentText argument;
  for (size_t i = 0; i < list.count; ++i) {
    char *text = argument.of(list.items, list.derived, i);
    QuorvelXPathResult *r = text != nullptr ? hof_call(ctx, function, &text, 1) : nullptr;
    if (!r) return false;
    bool ok = each(list.items[i], r);
    xpath_result_free(r);
    if (!ok) return false;
  }
  return true;
}

// The fold over items (with the accumulator first from the left, or the
// item first from the right), starting from argument 1.
QuorvelXPathResult *fold(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, char **items, size_t count,
                         bool from_right, const uint8_t *derived = nullptr) {
  ArgumentText argument;
  char *function = nullptr;
  if (!hof_function_arg(ctx, args, nargs, 2, &function)) return nullptr;
  QuorvelXPathResult *zero = fn_eval_arg(ctx, args, nargs, 1);
  char *acc = zero ? xpath_item_text_typed_of(ctx, zero) : nullptr;
  xpath_result_free(zero);
  for (size_t k = 0; acc && function && k < count; ++k) {
    char *pair[2];
    size_t i = from_right ? count - 1 - k : k;
    pair[from_right ? 1 : 0] = acc;
    pair[from_right ? 0 : 1] = argument.of(items, derived, i);
    QuorvelXPathResult *r = pair[from_right ? 0 : 1] != nullptr ? hof_call(ctx, function, pair, 2) : nullptr;
    qv::rt_free(acc);
    acc = r ? xpath_item_text_typed_of(ctx, r) : nullptr;
    xpath_result_free(r);
  }
  qv::rt_free(function);
  return fold_result_of(ctx, acc);
}

}  // namespace

QuorvelXPathResult *hof_fold(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, char **items, size_t count,
                             bool from_right) {
  return fold(ctx, args, nargs, items, count, from_right);
}

XPATH_CORE_HANDLER(fn_function_lookup) {
  FN_UNUSED_EXTRAS;
  QuorvelXPathResult *name_r = fn_eval_arg(ctx, args, nargs, 0);
  if (!name_r) return nullptr;
  char *name = scalar_str(name_r);
  // The name is matched by its namespace, whatever prefix it was written
  // with: a standard function (fn or math namespace) by the name the
  // registry files it under.
  char *uri = nullptr;
  bool expanded = false;
  if (name != nullptr && !xpath_qname_value_uri(name_r, &uri)) {
    qv::rt_free(name);
    name = nullptr;
  }
  xpath_result_free(name_r);
  if (name != nullptr && uri != nullptr) {
    const char *colon = std::strchr(name, ':');
    const char *local = colon != nullptr ? colon + 1 : name;
    const char *filed = nullptr;
    if (std::strcmp(uri, "http://www.w3.org/2005/xpath-functions") == 0) filed = "";
    else if (std::strcmp(uri, "http://www.w3.org/2005/xpath-functions/math") == 0) filed = "math:";
    else if (std::strcmp(uri, "http://www.w3.org/2005/xpath-functions/map") == 0) filed = "map:";
    else if (std::strcmp(uri, "http://www.w3.org/2005/xpath-functions/array") == 0) filed = "array:";
    // Another namespace written with a prefix is found through that prefix,
    // as a call is; without one, by the expanded name stylesheet functions
    // are filed under (so that it never reads as a standard function).
    if (filed != nullptr || colon == nullptr) {
      const size_t size = filed != nullptr ? std::strlen(filed) + std::strlen(local) + 1
                                           : std::strlen(uri) + std::strlen(local) + 3;
      char *renamed = static_cast<char *>(qv::rt_alloc(size));
      if (renamed == nullptr) {
        qv::rt_free(name);
        qv::rt_free(uri);
        return nullptr;  // out of memory: no answer rather than a wrong one
      }
      if (filed != nullptr) {
        std::strcpy(renamed, filed);
        std::strcat(renamed, local);
      } else {
        std::snprintf(renamed, size, "{%s}%s", uri, local);
        expanded = true;
      }
      qv::rt_free(name);  // `local` pointed into it
      name = renamed;
    }
  }
  qv::rt_free(uri);
  if (!name) return fn_coded_error(ctx, "XPTY0004", "function-lookup(): the name must be a QName");
  double arity = 0;
  if (!fn_eval_number(ctx, args, nargs, 1, &arity)) {
    qv::rt_free(name);
    return nullptr;
  }
  const char *bare = std::strncmp(name, "fn:", 3) == 0 ? name + 3 : name;
  QuorvelXPathResult *seq = seq_new();
  const XPathRegistry *registry = ctx->registry ? ctx->registry : xpath_function_registry_get_standard();
  bool ok = seq != nullptr;
  // A name in a namespace of its own (a stylesheet's function) is found as
  // a call of it is, and the item keeps the name the registry has.
  const XPathFunctionEntry *found = ctx->registry != nullptr && !expanded && std::strchr(bare, ':') != nullptr
                                        ? xpath_find_function(ctx, bare)
                                        : nullptr;
  if (found != nullptr && found->name != nullptr && found->name[0] == '{') bare = found->name;
  for (uint64_t i = 0; ok && registry && i < registry->count; ++i) {
    const XPathFunctionEntry &e = registry->entries[i];
    if (std::strcmp(e.name, bare) != 0) continue;
    if (!std::isnan(arity) && arity >= e.min_args && (e.max_args < 0 || arity <= e.max_args)) {
      char text[480];
      size_t length = std::strlen(bare);
      if (length + 24 < sizeof text) {
        std::memcpy(text, "\x03" "FR", 3);
        std::memcpy(text + 3, bare, length);
        text[3 + length] = '#';
        char *end = std::to_chars(text + 4 + length, text + sizeof text - 1, static_cast<long>(arity)).ptr;
        *end = '\0';
        ok = seq_push_str(ctx, seq, text);
      }
    }
    break;
  }
  qv::rt_free(name);
  return finish_seq(seq, ok);
}

XPATH_CORE_HANDLER(fn_function_name) {
  FN_UNUSED_EXTRAS;
  char *function = nullptr;
  if (!hof_function_arg(ctx, args, nargs, 0, &function)) return nullptr;
  QuorvelXPathResult *r = nullptr;
  if (function && std::strncmp(function, "\x03" "FR", 3) == 0) {
    const char *hash = std::strchr(function + 3, '#');
    r = fn_string_result(qv::rt_strndup(function + 3, hash ? static_cast<size_t>(hash - function - 3)
                                                         : std::strlen(function + 3)));
  } else {
    r = fn_nodeset_result(nullptr);
  }
  qv::rt_free(function);
  return r;
}

XPATH_CORE_HANDLER(fn_function_arity) {
  FN_UNUSED_EXTRAS;
  char *function = nullptr;
  if (!hof_function_arg(ctx, args, nargs, 0, &function)) return nullptr;
  if (!function) return fn_coded_error(ctx, "XPTY0004", "function-arity(): a function item was expected");
  double arity = 0;
  if (std::strncmp(function, "\x03" "FN\x02", 4) == 0) {
    const char *list = function + 4;
    const char *close = std::strchr(list, '\x02');
    if (close && close > list) {
      arity = 1;
      for (const char *p = list; p < close; ++p) arity += *p == '\x01';
    }
  } else if (std::strncmp(function, "\x03" "FR", 3) == 0) {
    const char *hash = std::strchr(function + 3, '#');
    arity = hash ? xpath_leading_number(hash + 1) : 0;
  }
  qv::rt_free(function);
  return fn_number_result(arity);
}

XPATH_CORE_HANDLER(fn_for_each) {
  FN_UNUSED_EXTRAS;
  ItemList items;
  if (!collect_items_raw(ctx, args, nargs, 0, &items)) return nullptr;
  char *function = nullptr;
  QuorvelXPathResult *seq = nullptr;
  bool ok = hof_function_arg(ctx, args, nargs, 1, &function) && (seq = seq_new()) != nullptr;
  if (ok && function)
    ok = for_items(ctx, function, items,
                   [&](const char *, QuorvelXPathResult *r) { return seq_push_result(ctx, seq, r); });
  qv::rt_free(function);
  item_list_free(&items);
  return finish_seq(seq, ok);
}

XPATH_CORE_HANDLER(fn_filter) {
  FN_UNUSED_EXTRAS;
  ItemList items;
  if (!collect_items_raw(ctx, args, nargs, 0, &items)) return nullptr;
  char *function = nullptr;
  QuorvelXPathResult *seq = nullptr;
  bool ok = hof_function_arg(ctx, args, nargs, 1, &function) && (seq = seq_new()) != nullptr;
  size_t index = 0;
  if (ok && function)
    ok = for_items(ctx, function, items, [&](const char *, QuorvelXPathResult *r) {
      size_t i = index++;
      return !hof_truth(r) || seq_push_member(ctx, seq, &items, i);
    });
  qv::rt_free(function);
  item_list_free(&items);
  return finish_seq(seq, ok);
}

namespace {

// fold-left and fold-right over the items of the first argument.
QuorvelXPathResult *fold_sequence(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool from_right) {
  ItemList items;
  if (!collect_items_raw(ctx, args, nargs, 0, &items)) return nullptr;
  QuorvelXPathResult *r = fold(ctx, args, nargs, items.items, items.count, from_right, items.derived);
  item_list_free(&items);
  return r;
}

}  // namespace

XPATH_CORE_HANDLER(fn_fold_left) {
  FN_UNUSED_EXTRAS;
  return fold_sequence(ctx, args, nargs, false);
}

XPATH_CORE_HANDLER(fn_fold_right) {
  FN_UNUSED_EXTRAS;
  return fold_sequence(ctx, args, nargs, true);
}

XPATH_CORE_HANDLER(fn_for_each_pair) {
  FN_UNUSED_EXTRAS;
  ItemList first, second;
  if (!collect_items_raw(ctx, args, nargs, 0, &first)) return nullptr;
  bool ok = collect_items_raw(ctx, args, nargs, 1, &second);
  char *function = nullptr;
  QuorvelXPathResult *seq = nullptr;
  ok = ok && hof_function_arg(ctx, args, nargs, 2, &function) && (seq = seq_new()) != nullptr;
  size_t n = first.count < second.count ? first.count : second.count;
  ArgumentText one, other;
  for (size_t i = 0; ok && function && i < n; ++i) {
    char *pair[2] = {one.of(first.items, first.derived, i), other.of(second.items, second.derived, i)};
    QuorvelXPathResult *r = pair[0] != nullptr && pair[1] != nullptr ? hof_call(ctx, function, pair, 2) : nullptr;
    ok = r && seq_push_result(ctx, seq, r);
    xpath_result_free(r);
  }
  qv::rt_free(function);
  item_list_free(&first);
  item_list_free(&second);
  return finish_seq(seq, ok);
}

// sort($input, $collation, $key): the items in the order array:sort gives
// members, each item kept as it was (nodes keep their identity).
XPATH_CORE_HANDLER(fn_sort_seq) {
  FN_UNUSED_EXTRAS;
  ItemList items;
  if (!collect_items_raw(ctx, args, nargs, 0, &items)) return nullptr;
  size_t n = items.count;
  auto *order = static_cast<size_t *>(qv::rt_alloc((n ? n : 1) * sizeof(size_t)));
  bool ok = order && sort_order_of(ctx, args, nargs, items.items, n, order);
  QuorvelXPathResult *seq = ok ? seq_new() : nullptr;
  ok = ok && seq;
  for (size_t i = 0; ok && i < n; ++i) ok = seq_push_member(ctx, seq, &items, order[i]);
  qv::rt_free(order);
  item_list_free(&items);
  return finish_seq(seq, ok);
}
