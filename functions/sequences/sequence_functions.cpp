// exists, empty, head, tail, reverse, unordered, subsequence, remove,
// insert-before, index-of and the cardinality checks.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/collation/collation.h"
#include "functions/support/handler_support.h"
#include "xpath/context/language_rules.h"
#include "functions/support/library_functions.h"
#include "functions/items/sequence_items.h"
#include "xpath/values/atomic_equal.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/node_array.h"
#include "xpath/values/numeric_promotion.h"
#include "xpath/values/pseudo_node.h"

namespace {

// Answers questions about item sequences and builds new ones from chosen members. The builders
// gather an argument into an ItemList and push members in output order into a fresh sequence; the
// existence and cardinality checks work on the evaluated result directly. Position and length
// arguments are evaluated before the items, so a refused one leaves no list to free. push_range
// takes over the list it is given, while handlers with their own loops free theirs. A failed push
// drops the partial sequence and returns null, so a caller never sees a shortened result.
uint64_t item_count(const QuorvelXPathResult *r) {
  if (r->kind != QUORVEL_XPATH_NODESET) return 1;
  return r->value.nodes ? r->value.nodes->count : 0;
}

// A failed argument fails the call: an error is never "no items".
QuorvelXPathResult *exists_or_empty(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool exists) {
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (r == nullptr) return nullptr;
  // The answer is taken before the result is freed, since the count is read from inside it.
  bool some = item_count(r) > 0;
  xpath_result_free(r);
  return fn_boolean_result(exists ? some : !some);
}

// Pushes items [from, to) of the list; frees the list; NULL when a push
// runs out of memory.
QuorvelXPathResult *push_range(XPathEvalContext *ctx, ItemList *list, size_t from, size_t to, bool value_form,
                               bool backwards = false) {
  // Shared by head, tail, unordered, reverse and subsequence. An empty range gives an empty
  // sequence, not null, so null keeps its meaning of failure.
  QuorvelXPathResult *seq = seq_new();
  bool ok = seq != nullptr;
  for (size_t k = from; ok && k < to; ++k) {
    // Backwards maps the range onto itself from the end: for 0 to 3, k = 0, 1, 2 reads items 2, 1,
    // 0.
    size_t i = backwards ? to - 1 - (k - from) : k;
    ok = value_form ? seq_push_value(seq, list->items[i]) : seq_push_member(ctx, seq, list, i);
  }
  // The list is freed whether or not the pushes succeeded, so callers must not touch it after this
  // call.
  item_list_free(list);
  if (!ok) {
    xpath_result_free(seq);
    return nullptr;
  }
  return seq;
}

// A position argument truncated toward zero; NaN and values out of range
// give INT64_MIN, which matches no item.
// Whether a value passes a parameter of type xs:integer: one integer, or
// one node or untyped value (cast to an integer).
bool integer_argument(const QuorvelXPathResult *r) {
  XPathDecimal exact;
  const XPathNumericType type = xpath_numeric_type(r, &exact);
  // A value with a numeric type is settled here: a decimal or double is refused even if it is a
  // whole number.
  if (type != XPathNumericType::kNone) return type == XPathNumericType::kInteger;
  // A string passes only when marked xs:untypedAtomic; one without a type name is an ordinary
  // string and is refused.
  if (r->kind == QUORVEL_XPATH_STRING)
    return r->type_name != nullptr && std::strcmp(r->type_name, "xs:untypedAtomic") == 0;
  // Neither an empty sequence nor one of several items can be a position.
  if (r->kind != QUORVEL_XPATH_NODESET || r->value.nodes == nullptr || r->value.nodes->count != 1) return false;
  const QuorvelNode *item = r->value.nodes->items[0];
  return xpath_item_is_node(item) || carrier_letter(as_carrier(item)->text) == kCarrierUntypedAtomic;
}

// Evaluates a position argument into out. It returns false when evaluation fails or, under the
// typed rules, when the value is not an integer; out is then left unset, and the callers return at
// once.
bool position_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, int64_t *out) {
  QuorvelXPathResult *r = fn_eval_atomized_arg(ctx, args, nargs, index);
  if (r == nullptr) return false;
  const bool refused = xpath_typed_rules(ctx) && !integer_argument(r);
  // The number is read while r is still alive. The refusal is remembered and reported after r is
  // freed, so one release serves both paths.
  const double v = refused ? 0 : result_to_number(r);
  xpath_result_free(r);
  if (refused) {
    fn_coded_error(ctx, "XPTY0004", "a position must be one xs:integer");
    return false;
  }
  // 2.9 becomes 2 and -0.5 becomes 0. The upper bound is exclusive because 9223372036854775808 is
  // one more than the largest int64_t, and converting it would be undefined.
  double t = std::trunc(v);
  *out = (std::isnan(t) || t < -9223372036854775808.0 || t >= 9223372036854775808.0) ? INT64_MIN
                                                                                      : static_cast<int64_t>(t);
  return true;
}

// Returns the evaluated argument itself when its count lies within min and max, so the items pass
// through without being copied.
QuorvelXPathResult *cardinality(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, uint64_t min,
                                uint64_t max) {
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (r == nullptr) return nullptr;
  // Anything but a node set is a single item, which satisfies the bounds of all three callers.
  if (r->kind != QUORVEL_XPATH_NODESET) return r;
  uint64_t n = item_count(r);
  if (n >= min && n <= max) return r;
  // F&O 3.1 §14.2: zero-or-one, one-or-more and exactly-one each have a code.
  const char *code = max == 1 ? (min == 0 ? "FORG0003" : "FORG0005") : "FORG0004";
  xpath_context_error(ctx, "%s: Cardinality violation: sequence has %llu items", code,
                      static_cast<unsigned long long>(n));
  xpath_result_free(r);
  return nullptr;
}

}  // namespace

XPATH_CORE_HANDLER(fn_exists) {
  FN_UNUSED_EXTRAS;
  return exists_or_empty(ctx, args, nargs, true);
}

XPATH_CORE_HANDLER(fn_empty) {
  FN_UNUSED_EXTRAS;
  return exists_or_empty(ctx, args, nargs, false);
}

XPATH_CORE_HANDLER(fn_head) {
  FN_UNUSED_EXTRAS;
  ItemList list;
  if (!collect_items_raw(ctx, args, nargs, 0, &list)) return nullptr;
  // The end is 0 for an empty list, so head of nothing is an empty sequence and item 0 is not
  // read.
  return push_range(ctx, &list, 0, list.count > 0 ? 1 : 0, false);
}

XPATH_CORE_HANDLER(fn_tail) {
  FN_UNUSED_EXTRAS;
  ItemList list;
  if (!collect_items_raw(ctx, args, nargs, 0, &list)) return nullptr;
  // For an empty list the range is 0 to 0. With one item it is 1 to 1, which is empty as well.
  return push_range(ctx, &list, list.count > 0 ? 1 : 0, list.count, false);
}

XPATH_CORE_HANDLER(fn_unordered) {
  FN_UNUSED_EXTRAS;
  ItemList list;
  if (!collect_items_raw(ctx, args, nargs, 0, &list)) return nullptr;
  // The order is left as it is, one of the orders this function may return.
  return push_range(ctx, &list, 0, list.count, false);
}

XPATH_CORE_HANDLER(fn_reverse) {
  FN_UNUSED_EXTRAS;
  ItemList list;
  if (!collect_items_raw(ctx, args, nargs, 0, &list)) return nullptr;
  return push_range(ctx, &list, 0, list.count, false, true);
}

XPATH_CORE_HANDLER(fn_subsequence) {
  FN_UNUSED_EXTRAS;
  double start = 0, length = 0;
  if (!fn_eval_numeric_number(ctx, args, nargs, 1, "subsequence", &start)) return nullptr;
  bool has_length = nargs >= 3;
  if (has_length && !fn_eval_numeric_number(ctx, args, nargs, 2, "subsequence", &length)) return nullptr;
  ItemList list;
  if (!collect_items_raw(ctx, args, nargs, 0, &list)) return nullptr;
  size_t from = 0, to = 0;
  // A NaN start, or a length that is negative or NaN, leaves the range at 0 to 0 and gives an
  // empty sequence.
  if (!std::isnan(start) && (!has_length || length >= 0)) {
    // Halves round upward: start 1.5 and length 2.6 become s = 2 and e = 5, which selects
    // positions 2, 3 and 4. A start before the first item uses up length: start 0 with length 3
    // gives only positions 1 and 2.
    double s = std::floor(start + 0.5);
    double e = has_length ? s + std::floor(length + 0.5) : INFINITY;
    // Positions p with s <= p < e, compared as doubles.
    for (size_t i = 0; i < list.count; ++i) {
      double p = static_cast<double>(i + 1);
      if (p >= s && p < e) {
        // to stays 0 until the first match, so it also tells whether from has been set. Matching
        // positions are contiguous, so one range describes them.
        if (to == 0) from = i;
        to = i + 1;
      }
    }
  }
  return push_range(ctx, &list, from, to, false);
}

XPATH_CORE_HANDLER(fn_remove) {
  FN_UNUSED_EXTRAS;
  int64_t position = 0;
  if (!position_arg(ctx, args, nargs, 1, &position)) return nullptr;
  ItemList list;
  if (!collect_items_raw(ctx, args, nargs, 0, &list)) return nullptr;
  QuorvelXPathResult *seq = seq_new();
  bool ok = seq != nullptr;
  for (size_t i = 0; ok && i < list.count; ++i)
    if (static_cast<int64_t>(i + 1) != position) ok = seq_push_member(ctx, seq, &list, i);
  item_list_free(&list);
  if (ok) return seq;
  xpath_result_free(seq);
  return nullptr;
}

XPATH_CORE_HANDLER(fn_insert_before) {
  FN_UNUSED_EXTRAS;
  int64_t position = 0;
  if (!position_arg(ctx, args, nargs, 1, &position)) return nullptr;
  ItemList target, inserts;
  if (!collect_items_raw(ctx, args, nargs, 0, &target)) return nullptr;
  if (!collect_items_raw(ctx, args, nargs, 2, &inserts)) {
    item_list_free(&target);
    return nullptr;
  }
  int64_t n = static_cast<int64_t>(target.count);
  // The position is clamped to 1 through n + 1: with three items, 0 inserts before the first and
  // 10 becomes 4, which appends. An unusable number arrives as INT64_MIN and so inserts at the
  // front.
  int64_t pos = position < 1 ? 1 : (position > n + 1 ? n + 1 : position);
  QuorvelXPathResult *seq = seq_new();
  bool ok = seq != nullptr;
  // The loop runs one turn beyond the last item so that an insertion at n + 1 still happens. That
  // extra turn copies no target item, and it is the sole turn when the target is empty.
  for (int64_t f = 1; ok && f <= n + 1; ++f) {
    if (f == pos)
      for (size_t k = 0; ok && k < inserts.count; ++k) ok = seq_push_member(ctx, seq, &inserts, k);
    if (ok && f <= n) ok = seq_push_member(ctx, seq, &target, f - 1);
  }
  item_list_free(&target);
  item_list_free(&inserts);
  if (ok) return seq;
  xpath_result_free(seq);
  return nullptr;
}

XPATH_CORE_HANDLER(fn_index_of) {
  FN_UNUSED_EXTRAS;
  Collation collation;
  if (nargs >= 3 && !collation_from_arg(ctx, args[2], &collation)) return nullptr;
  QuorvelXPathResult *search = fn_eval_atomized_arg(ctx, args, nargs, 1);
  if (search == nullptr) return nullptr;
  // $search as xs:anyAtomicType: exactly one item.
  if (xpath_typed_rules(ctx) && search->kind == QUORVEL_XPATH_NODESET &&
      (search->value.nodes == nullptr || search->value.nodes->count != 1)) {
    xpath_result_free(search);
    return fn_coded_error(ctx, "XPTY0004", "index-of(): the search value must be exactly one atomic value");
  }
  // A null key with ok still true means there is no single search item, as for an empty sequence
  // outside the typed rules. The comparison loop is then skipped and the result is empty, whereas
  // ok false marks a failure.
  char *key = nullptr;
  bool ok = true;
  if (search->kind == QUORVEL_XPATH_STRING && xq_atomic_family_mark(search->type_name) == 0) {
    key = xpath_carrier_plain_text(search->value.string ? search->value.string : "");
    ok = key != nullptr;
  } else if (search->kind != QUORVEL_XPATH_NODESET) {
    // A typed atomic value keeps its type: a QName matches by its expanded
    // name, a duration by its value.
    key = xpath_item_text_of(ctx, search);
    ok = key != nullptr;
  } else if (search->value.nodes != nullptr && search->value.nodes->count == 1) {
    // One item: a node or an untyped value searches by its text as an
    // xs:string does, another item by its carrier.
    const QuorvelNode *item = search->value.nodes->items[0];
    const char *text = item->kind == QUORVEL_NODE_ITEM ? as_carrier(item)->text : nullptr;
    const QuorvelNode *node = text == nullptr ? item : nullptr;
    // A carrier may only refer to a node. It is resolved here, so that a referenced node is
    // searched by its text like a node held directly.
    if (carrier_letter(text) == kCarrierNodeRef) node = xpath_carrier_node_of(ctx->document, text);
    char *node_text = node != nullptr ? get_node_text(node) : nullptr;
    if (node_text != nullptr || carrier_letter(text) == kCarrierUntypedAtomic)
      key = xpath_carrier_plain_text(node_text != nullptr ? node_text : carrier_text_value(text));
    else if (text != nullptr && node == nullptr)
      key = qv::rt_strdup(text);
    qv::rt_free(node_text);
    // With exactly one search item a missing key is a failure, such as a node whose text could not
    // be obtained, and must not pass for a search without matches.
    ok = key != nullptr;
  }
  xpath_result_free(search);
  if (!ok) return nullptr;
  ItemList list;
  // The key is already owned at this point, so a failure to collect the items has to release it.
  if (!collect_atoms_raw(ctx, args, nargs, 0, &list)) {
    qv::rt_free(key);
    return nullptr;
  }
  QuorvelXPathResult *seq = seq_new();
  ok = seq != nullptr;
  for (size_t i = 0; ok && key != nullptr && i < list.count; ++i) {
    // An item without text is passed over but keeps its place, so the positions reported for later
    // items do not shift.
    if (list.items[i] == nullptr) continue;
    // A node is atomized to its untyped value, and an xs:untypedAtomic
    // item compares as the xs:string of its text (F&O 3.1 §14.2.2).
    const char *item = list.items[i];
    char *node_text = nullptr;
    if (carrier_letter(item) == kCarrierNodeRef) {
      QuorvelNode *node = xpath_carrier_node_of(ctx->document, item);
      // item is redirected to the node's text, which therefore has to live until the comparison is
      // done and is freed at the end of the turn. On the break there is no text to free.
      if (node != nullptr && (item = node_text = get_node_text(node)) == nullptr) {
        ok = false;
        break;
      }
    } else if (carrier_letter(item) == kCarrierUntypedAtomic) {
      item = carrier_text_value(item);
    }
    bool applies = false;
    bool equal = collation_items_equal(collation, item, key, &applies);
    // The collation decides where it applies, and the general comparison takes the other pairs.
    // Each match adds its position, counted from 1: searching 10 in 10, 20, 10 gives 1 and 3.
    if (applies ? equal : quorvel_atom_seq_eq_n(item, key, 0) != 0)
      ok = seq_push_num(seq, static_cast<double>(i + 1));
    qv::rt_free(node_text);
  }
  item_list_free(&list);
  qv::rt_free(key);
  if (ok) return seq;
  xpath_result_free(seq);
  return nullptr;
}

XPATH_CORE_HANDLER(fn_zero_or_one) {
  FN_UNUSED_EXTRAS;
  // Bounds 0 and 1 let an empty sequence through; two items or more raise FORG0003.
  return cardinality(ctx, args, nargs, 0, 1);
}

XPATH_CORE_HANDLER(fn_one_or_more) {
  FN_UNUSED_EXTRAS;
  // The upper bound cannot be exceeded, so an empty sequence is the one case that fails, with
  // FORG0004.
  return cardinality(ctx, args, nargs, 1, UINT64_MAX);
}

XPATH_CORE_HANDLER(fn_exactly_one) {
  FN_UNUSED_EXTRAS;
  // Both an empty sequence and one of several items fail, with FORG0005.
  return cardinality(ctx, args, nargs, 1, 1);
}
