// array:sort and fn:sort: a stable sort of the members by their atomized values (or by
// the values a key function gives), compared as fn:sort compares them:
// item by item, numbers as numbers (NaN first), strings by code point,
// booleans false before true, a shorter sequence before a longer one it
// begins. Values of different kinds that cannot be compared are XPTY0004.
// The sort is a bottom-up merge over member positions: no recursion, the
// scratch space through the library's allocator.
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/maps/higher_order_support.h"
#include "functions/support/library_functions.h"
#include "functions/maps/map_array_args.h"
#include "functions/maps/map_array_functions.h"
#include "functions/items/sequence_items.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/number_text.h"
#include "xpath/context/operators.h"
#include "xpath/values/wide_exact_numbers.h"

namespace {

constexpr std::string_view kCodepointCollation = "http://www.w3.org/2005/xpath-functions/collation/codepoint";

enum class AtomKind : uint8_t { String, Number, Boolean };

struct Atom {
  AtomKind kind = AtomKind::String;
  double number = 0;
  char *text = nullptr;  // owned: the string value (strings), the digits (integers, decimals)
};

// The atomized value of one member (or key function result) as atoms.
struct SortKey {
  Atom *atoms = nullptr;
  size_t count = 0;
  void release() {
    for (size_t i = 0; i < count; ++i) qv::rt_free(atoms[i].text);
    qv::rt_free(atoms);
    atoms = nullptr;
    count = 0;
  }
};

// Reads one item text into an atom; false when memory runs out.
bool atom_of(XPathEvalContext *ctx, const char *item, Atom *atom) {
  char letter = carrier_letter(item);
  const char *value = carrier_text_value(item);
  if (letter == kCarrierNumber || letter == kCarrierDecimal || letter == kCarrierFloat ||
      letter == kCarrierDouble) {
    atom->kind = AtomKind::Number;
    atom->number = xpath_text_to_number(value, true);
    // An integer's or decimal's digits order values a double cannot tell.
    const char *digits = xpath_exact_carrier_digits(item);
    return digits == nullptr || (atom->text = qv::rt_strdup(digits)) != nullptr;
  }
  if (letter == kCarrierBoolean) {
    atom->kind = AtomKind::Boolean;
    atom->number = value[0] == 't' ? 1 : 0;
    return true;
  }
  if (letter == kCarrierNodeRef) {
    atom->text = get_node_text(xpath_carrier_node_of(ctx->document, item));
  } else {
    atom->text = qv::rt_strdup(value);
  }
  return atom->text != nullptr;
}

// The key of an item text (a single item or a sequence carrier).
bool key_of(XPathEvalContext *ctx, const char *text, SortKey *key) {
  // A derived type sorts as the type it is derived from.
  if (carrier_derived_code(text) != 0) text += kCarrierDerivedMarkLength;
  char **items = nullptr;
  size_t count = 0;
  bool sequence = xpath_carrier_is_sequence(text);
  if (sequence && !xpath_carrier_sequence_items(text, &items, &count)) return false;
  if (!sequence) count = kCarrierEmptySequence == text ? 0 : 1;
  key->atoms = static_cast<Atom *>(qv::rt_calloc(count ? count : 1, sizeof(Atom)));
  bool ok = key->atoms != nullptr;
  for (size_t i = 0; ok && i < count; ++i) {
    ok = atom_of(ctx, sequence ? items[i] : text, &key->atoms[i]);
    key->count = i + 1;
  }
  if (sequence) free_items(items, count);
  return ok;
}

// <0, 0 or >0; *incomparable when the kinds differ.
int compare_atoms(const Atom &a, const Atom &b, bool *incomparable) {
  if (a.kind != b.kind) {
    *incomparable = true;
    return 0;
  }
  if (a.kind == AtomKind::String) return std::strcmp(a.text, b.text);
  bool a_nan = std::isnan(a.number), b_nan = std::isnan(b.number);
  if (a_nan || b_nan) return a_nan == b_nan ? 0 : (a_nan ? -1 : 1);
  if (a.number == b.number && a.text != nullptr && b.text != nullptr) return xq_dec_str_cmp(a.text, b.text);
  return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
}

int compare_keys(const SortKey &a, const SortKey &b, bool *incomparable) {
  for (size_t i = 0; i < a.count && i < b.count; ++i) {
    int c = compare_atoms(a.atoms[i], b.atoms[i], incomparable);
    if (c != 0 || *incomparable) return c;
  }
  return a.count < b.count ? -1 : (a.count > b.count ? 1 : 0);
}

// Sorts the positions 0..n-1 by their keys, stably. False when memory runs
// out or two keys cannot be compared (*incomparable).
bool merge_sort(const SortKey *keys, size_t n, size_t *order, bool *incomparable) {
  size_t *scratch = static_cast<size_t *>(qv::rt_alloc((n ? n : 1) * sizeof(size_t)));
  if (!scratch) return false;
  for (size_t i = 0; i < n; ++i) order[i] = i;
  for (size_t width = 1; width < n && !*incomparable; width *= 2) {
    for (size_t lo = 0; lo < n && !*incomparable; lo += 2 * width) {
      size_t mid = lo + width < n ? lo + width : n, hi = lo + 2 * width < n ? lo + 2 * width : n;
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi)
        scratch[k++] = compare_keys(keys[order[j]], keys[order[i]], incomparable) < 0 ? order[j++] : order[i++];
      while (i < mid) scratch[k++] = order[i++];
      while (j < hi) scratch[k++] = order[j++];
    }
    std::memcpy(order, scratch, n * sizeof(size_t));
  }
  qv::rt_free(scratch);
  return !*incomparable;
}

// Reads the collation argument: absent, empty or the code point collation.
bool collation_supported(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs) {
  if (nargs < 2) return true;
  char *collation = nullptr;
  if (!arg_text(ctx, args, nargs, 1, true, &collation)) return false;
  bool ok = collation == nullptr || kCodepointCollation == collation;
  qv::rt_free(collation);
  if (!ok) fn_coded_error(ctx, "FOCH0002", "sort: the collation is not supported");
  return ok;
}

// The sort keys of the items: each item itself, or the key function's
// result for it.
bool member_keys(XPathEvalContext *ctx, char **members, size_t count, const char *function, SortKey *keys) {
  for (size_t i = 0; i < count; ++i) {
    char *text = nullptr;
    if (function) {
      QuorvelXPathResult *r = hof_call(ctx, function, &members[i], 1);
      text = r ? xpath_item_text_of(ctx, r) : nullptr;
      xpath_result_free(r);
      if (!text) return false;
    }
    bool ok = key_of(ctx, text ? text : members[i], &keys[i]);
    qv::rt_free(text);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool sort_order_of(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, char **texts, size_t count,
                   size_t *order) {
  char *function = nullptr;
  bool ok = collation_supported(ctx, args, nargs) && (nargs < 3 || hof_function_arg(ctx, args, nargs, 2, &function));
  auto *keys = ok ? static_cast<SortKey *>(qv::rt_calloc(count ? count : 1, sizeof(SortKey))) : nullptr;
  ok = ok && keys && member_keys(ctx, texts, count, function, keys);
  bool incomparable = false;
  ok = ok && merge_sort(keys, count, order, &incomparable);
  if (incomparable) fn_coded_error(ctx, "XPTY0004", "sort: the sort keys cannot be compared");
  for (size_t i = 0; keys && i < count; ++i) keys[i].release();
  qv::rt_free(keys);
  qv::rt_free(function);
  return ok;
}

// array:sort($array, $collation, $key).
XPATH_CORE_HANDLER(fn_array_sort) {
  FN_UNUSED_EXTRAS;
  size_t count = 0;
  bool failed = false;
  char **members = array_members_arg(ctx, args, nargs, &count, &failed);
  if (failed) return nullptr;
  auto *order = static_cast<size_t *>(qv::rt_alloc((count ? count : 1) * sizeof(size_t)));
  auto *sorted = static_cast<const char **>(qv::rt_alloc((count ? count : 1) * sizeof(char *)));
  QuorvelXPathResult *r = nullptr;
  if (order && sorted && sort_order_of(ctx, args, nargs, members, count, order)) {
    for (size_t i = 0; i < count; ++i) sorted[i] = members[order[i]];
    r = array_result(sorted, count, false);
  }
  qv::rt_free(order);
  qv::rt_free(sorted);
  free_items(members, count);
  return r;
}
