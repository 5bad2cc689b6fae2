// starts-with, ends-with, contains (with an optional collation),
// substring-before and substring-after.
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/collation/collation.h"
#include "functions/support/core_functions.h"
#include "functions/support/handler_support.h"

namespace {

// Answers whether one string begins with, ends with or contains another, and cuts a string before
// or after a match. Both groups rest on collation_find, which reports a match, its begin and end
// offsets and, separately, a failure. search_function uses only the yes or no, while
// split_function uses the offsets. The handlers at the end just choose the variant.
enum class Search { StartsWith, EndsWith, Contains };

// Evaluates the third argument, when there is one, into *collation.
bool optional_collation(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, Collation *collation) {
  *collation = Collation{};
  // With two arguments the default Collation set above stands and the call succeeds without
  // evaluating anything.
  return nargs != 3 || collation_from_arg(ctx, args[2], collation);
}

QuorvelXPathResult *search_function(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, Search kind,
                                    const char *name) {
  if (nargs != 2 && nargs != 3) {
    xpath_context_error(ctx, "%s() requires 2 or 3 arguments, got %zu", name, nargs);
    return nullptr;
  }
  QuorvelXPathResult *first = fn_eval_atomized_arg(ctx, args, nargs, 0);
  if (!first) return nullptr;
  // The second argument is evaluated only if the first is acceptable. Either way a null second
  // leads to the one cleanup below, which releases first.
  QuorvelXPathResult *second = fn_string_argument_refused(ctx, first, false)
                                   ? nullptr
                                   : fn_eval_atomized_arg(ctx, args, nargs, 1);
  if (second != nullptr && fn_string_argument_refused(ctx, second, false)) {
    xpath_result_free(second);
    second = nullptr;
  }
  if (!second) {
    xpath_result_free(first);
    return nullptr;
  }
  Collation collation;
  bool known = optional_collation(ctx, args, nargs, &collation);
  // With an unknown collation no text is made, so releasing the two results is all the cleanup
  // that the early return needs.
  char *s = known ? fn_result_text(ctx, first) : nullptr;
  char *t = known ? fn_result_text(ctx, second) : nullptr;
  xpath_result_free(first);
  xpath_result_free(second);
  if (!known) return nullptr;
  // A string that cannot be allocated is compared as the empty string.
  const char *sv = s ? s : "", *tv = t ? t : "";
  CollationMatch where = kind == Search::StartsWith ? CollationMatch::Prefix
                         : kind == Search::EndsWith ? CollationMatch::Suffix
                                                    : CollationMatch::Anywhere;
  // collation_find needs somewhere to put the offsets, though only its return value counts here.
  size_t begin = 0, end = 0;
  bool failed = false;
  bool found = collation_find(collation, sv, tv, where, &begin, &end, &failed);
  qv::rt_free(s);
  qv::rt_free(t);
  // No match and a failed search both come back as false, so failed must be checked before found
  // is turned into an answer.
  if (failed) return xpath_context_error(ctx, "%s(): out of memory", name), nullptr;
  return fn_boolean_result(found);
}

// The collation is evaluated before the two strings, so an unusable one returns while there is
// nothing yet to free.
QuorvelXPathResult *split_function(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool before) {
  const char *name = before ? "substring-before" : "substring-after";
  if (nargs != 2 && nargs != 3) {
    xpath_context_error(ctx, "%s() requires exactly 2 or 3 arguments", name);
    return nullptr;
  }
  Collation collation;
  if (!optional_collation(ctx, args, nargs, &collation)) return nullptr;
  char *s = nullptr, *t = nullptr;
  if (!fn_eval_string_param(ctx, args, nargs, 0, false, &s)) return nullptr;
  if (!fn_eval_string_param(ctx, args, nargs, 1, false, &t)) {
    qv::rt_free(s);
    return nullptr;
  }
  // Byte offsets of the match in s. For "2024-05" and "-" begin is 4 and end is 5: the part before
  // is the first 4 bytes, "2024", and the part after starts at byte 5, "05". The end comes from
  // the search and not from the length of t, since under a collation the matched text may differ
  // in length from t.
  size_t begin = 0, end = 0;
  bool failed = false;
  bool found = collation_find(collation, s, t, CollationMatch::Anywhere, &begin, &end, &failed);
  char *out = nullptr;
  if (!found)
    out = failed ? nullptr : qv::rt_strdup("");
  else if (before)
    out = qv::rt_strndup(s, begin);
  else
    out = qv::rt_strdup(s + end);
  qv::rt_free(s);
  qv::rt_free(t);
  // A string without a match gives "", so a null out can only mean that the search or the copy
  // failed.
  if (out == nullptr) return xpath_context_error(ctx, "%s(): out of memory", name), nullptr;
  return fn_string_result(out);
}

}  // namespace

XPATH_CORE_HANDLER(xpath_func_starts_with) {
  (void)user_data, (void)min_args, (void)max_args;
  return search_function(ctx, args, nargs, Search::StartsWith, "starts-with");
}

XPATH_CORE_HANDLER(xpath_func_ends_with) {
  (void)user_data, (void)min_args, (void)max_args;
  return search_function(ctx, args, nargs, Search::EndsWith, "ends-with");
}

XPATH_CORE_HANDLER(xpath_func_contains) {
  (void)user_data, (void)min_args, (void)max_args;
  return search_function(ctx, args, nargs, Search::Contains, "contains");
}

XPATH_CORE_HANDLER(xpath_func_substring_before) {
  (void)user_data, (void)min_args, (void)max_args;
  return split_function(ctx, args, nargs, true);
}

XPATH_CORE_HANDLER(xpath_func_substring_after) {
  (void)user_data, (void)min_args, (void)max_args;
  return split_function(ctx, args, nargs, false);
}
