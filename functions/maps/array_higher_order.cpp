// map:for-each, the array: higher-order functions and apply. A function
// item whose call fails fails the whole call.
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/maps/higher_order_functions.h"
#include "functions/maps/higher_order_support.h"
#include "functions/support/library_functions.h"
#include "functions/maps/map_array_args.h"
#include "functions/maps/map_array_functions.h"
#include "functions/items/sequence_items.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/item_texts.h"
#include "quorvel.h"

namespace {

// The members of the array argument 0 and the function of argument 1, then
// `each` for every member with its call's result; `each` may hand a text to
// keep as a member of the answer. The answer is an array, as array:for-each
// and array:filter give one.
template <typename Each>
QuorvelXPathResult *over_members(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, Each each) {
  size_t count = 0;
  bool failed = false;
  char **members = array_members_arg(ctx, args, nargs, &count, &failed);
  if (failed) return nullptr;
  // Asks for one slot at least, since a zero-size allocation may give NULL without being a
  // failure.
  auto *kept = static_cast<char **>(qv::rt_calloc(count ? count : 1, sizeof(char *)));
  bool ok = kept != nullptr;
  size_t kept_count = 0;
  char *function = nullptr;
  // A NULL function is tolerated only for an empty array, where it would not be called.
  if (ok) ok = hof_function_arg(ctx, args, nargs, 1, &function) && (function || count == 0);
  for (size_t i = 0; ok && function && i < count; ++i) {
    QuorvelXPathResult *r = hof_call(ctx, function, &members[i], 1);
    ok = r != nullptr;
    char *member = nullptr;
    // The callback returns false only to fail the whole call; leaving member NULL just drops this
    // one.
    if (ok) ok = each(members[i], r, &member);
    // Counted apart from i, so that kept has no gaps when members are dropped.
    if (ok && member) kept[kept_count++] = member;
    xpath_result_free(r);
  }
  QuorvelXPathResult *answer = ok ? array_result(kept, kept_count, false) : nullptr;
  // The texts in kept still belong to this function after array_result, so they are freed on
  // success as well as on failure.
  if (kept) free_items(kept, kept_count);
  qv::rt_free(function);
  free_items(members, count);
  return answer;
}

// Shared by both folds. Only the members are collected here; hof_fold gets the full argument list
// and the direction, and the members stay owned by this function.
QuorvelXPathResult *array_fold(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool from_right) {
  size_t count = 0;
  bool failed = false;
  char **members = array_members_arg(ctx, args, nargs, &count, &failed);
  if (failed) return nullptr;
  QuorvelXPathResult *r = hof_fold(ctx, args, nargs, members, count, from_right);
  free_items(members, count);
  return r;
}

// An argument of apply as the function sees it: a node reference becomes
// the element's text, markup the text of its root element.
char *apply_argument(XPathEvalContext *ctx, char *text) {
  // Both the letter and the exact length must match, so a longer text that merely begins with the
  // same letter is not taken for a node reference.
  if (carrier_letter(text) == kCarrierNodeRef && std::strlen(text) == kCarrierNodeRefLength) {
    QuorvelNode *node = xpath_carrier_node_of(ctx->document, text);
    QuorvelElement *element = node ? quorvel_node_as_element(node) : nullptr;
    if (element) {
      // The old text is given up even if the copy fails; NULL then tells the caller that memory
      // ran out, and nothing is left to free.
      char *copy = qv::rt_strdup(quorvel_element_text(element) ? quorvel_element_text(element) : "");
      qv::rt_free(text);
      return copy;
    }
    // A reference that leads to no element is passed on unchanged.
    return text;
  }
  if (text[0] != '<') return text;
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(text, std::strlen(text), &status);
  QuorvelElement *root = doc ? quorvel_document_root(doc) : nullptr;
  // Text that starts like markup but gives no root element reaches the function as it is.
  if (root) {
    const char *inner = quorvel_element_text(root);
    // Copied before the document is freed below, because the element's text lives no longer than
    // its document.
    char *copy = qv::rt_strdup(inner ? inner : "");
    qv::rt_free(text);
    text = copy;
  }
  quorvel_document_free(doc);
  return text;
}

}  // namespace

XPATH_CORE_HANDLER(fn_map_for_each) {
  FN_UNUSED_EXTRAS;
  XPathMapBuilder entries{};
  char *function = nullptr;
  QuorvelXPathResult *seq = nullptr;
  // The order matters for cleanup: the sequence is made last, so seq is still NULL when an
  // argument fails, and finish_seq receives it together with ok.
  bool ok = map_entries_arg(ctx, args, nargs, 0, &entries, ContainerKind::Map) && !entries.failed &&
            hof_function_arg(ctx, args, nargs, 1, &function) && (seq = seq_new()) != nullptr;
  for (uint64_t i = 0; ok && function && i < entries.count; ++i) {
    // The function gets the key first, then the value. Both are borrowed from entries, which is
    // freed only after the loop.
    char *pair[2] = {entries.keys[i], entries.values[i]};
    QuorvelXPathResult *r = hof_call(ctx, function, pair, 2);
    // A failed call gives NULL, and the test of r keeps it from being pushed.
    ok = r && seq_push_result(ctx, seq, r);
    xpath_result_free(r);
  }
  qv::rt_free(function);
  map_entries_free(&entries);
  return finish_seq(seq, ok);
}

XPATH_CORE_HANDLER(fn_array_for_each) {
  FN_UNUSED_EXTRAS;
  // The result of each call becomes one member, so the answer has as many members as the input.
  return over_members(ctx, args, nargs, [ctx](const char *, const QuorvelXPathResult *r, char **member) {
    *member = xpath_item_text_of(ctx, r);
    return *member != nullptr;
  });
}

XPATH_CORE_HANDLER(fn_array_filter) {
  FN_UNUSED_EXTRAS;
  return over_members(ctx, args, nargs, [](const char *member, const QuorvelXPathResult *r, char **keep) {
    // True without a kept text means that the member is left out and the walk goes on.
    if (!hof_truth(r)) return true;
    *keep = qv::rt_strdup(member);
    // A copy is needed, because over_members frees the input members and the kept ones separately.
    return *keep != nullptr;
  });
}

XPATH_CORE_HANDLER(fn_array_fold_left) {
  FN_UNUSED_EXTRAS;
  return array_fold(ctx, args, nargs, false);
}

XPATH_CORE_HANDLER(fn_array_fold_right) {
  FN_UNUSED_EXTRAS;
  return array_fold(ctx, args, nargs, true);
}

// array:for-each-pair($a, $b, $f): the array of $f applied to the members
// at the same position, as far as the shorter array goes.
XPATH_CORE_HANDLER(fn_array_for_each_pair) {
  FN_UNUSED_EXTRAS;
  size_t first_count = 0, second_count = 0;
  // Tested first, because the shifted argument lists below rely on three arguments being there.
  bool failed = nargs < 3;
  char **first = failed ? nullptr : array_members_arg(ctx, args, nargs, &first_count, &failed);
  // The helper reads the first argument of the list it is given, so the list is shifted by one to
  // reach the second array.
  char **second = failed ? nullptr : array_members_arg(ctx, args + 1, nargs - 1, &second_count, &failed);
  char *function = nullptr;
  // Here a function item is required even when both arrays are empty, unlike in over_members.
  bool ok = !failed && hof_function_arg(ctx, args, nargs, 2, &function) && function;
  // With members (1, 2, 3) and (10, 20) the function is called twice, and the 3 is ignored.
  size_t n = first_count < second_count ? first_count : second_count;
  // Zeroed, so that after a failure in mid-loop the slots not yet filled are NULL when all n are
  // released.
  auto *results = ok ? static_cast<char **>(qv::rt_calloc(n ? n : 1, sizeof(char *))) : nullptr;
  ok = ok && results;
  for (size_t i = 0; ok && i < n; ++i) {
    char *pair[2] = {first[i], second[i]};
    QuorvelXPathResult *r = hof_call(ctx, function, pair, 2);
    results[i] = r ? xpath_item_text_of(ctx, r) : nullptr;
    ok = results[i] != nullptr;
    xpath_result_free(r);
  }
  QuorvelXPathResult *answer = ok ? array_result(results, n, false) : nullptr;
  if (results) free_items(results, n);
  qv::rt_free(function);
  free_items(first, first_count);
  free_items(second, second_count);
  return answer;
}

// apply(function, array): the array's members, by position, are the
// arguments.
XPATH_CORE_HANDLER(fn_apply) {
  FN_UNUSED_EXTRAS;
  char *function = nullptr;
  if (!hof_function_arg(ctx, args, nargs, 0, &function)) return nullptr;
  // The argument was evaluated but is no function item, which is reported as a type error; the
  // return above covers an evaluation that failed.
  if (!function) return fn_coded_error(ctx, "XPTY0004", "apply(): a function item was expected");
  size_t count = 0;
  bool failed = nargs < 2;
  char **members = failed ? nullptr : array_members_arg(ctx, args + 1, nargs - 1, &count, &failed);
  for (size_t i = 0; !failed && i < count; ++i) {
    // The slot is overwritten at once, since apply_argument takes the old text over. On failure it
    // holds NULL, and the members after it are still the original texts.
    members[i] = apply_argument(ctx, members[i]);
    failed = members[i] == nullptr;
  }
  // The member count is the number of arguments passed, so an empty array calls the function with
  // none.
  QuorvelXPathResult *r = failed ? nullptr : hof_call(ctx, function, members, count);
  free_items(members, count);
  qv::rt_free(function);
  return r;
}
