// starts-with, ends-with, contains (with an optional collation),
// substring-before and substring-after.
#include <cstring>

#include "core/alloc.h"
#include "functions/core_functions.h"
#include "functions/handler_support.h"
#include "functions/text_algorithms.h"

namespace {

// Implements two families of string handlers over raw, NUL-terminated bytes. The three search
// handlers pass a Search kind to search_function, which evaluates both operands, resolves an
// optional collation through collation_mode_c and picks a byte-exact or a case-folding comparison.
// The two substring handlers share split_function, which accepts codepoint comparison only and
// cuts the text at the first match. A NULL result means the call failed, and texts and results
// taken along the way are released before returning.
constexpr const char *kCodepointCollation = "http://www.w3.org/2005/xpath-functions/collation/codepoint";
constexpr const char *kAsciiCaseInsensitiveCollation =
    "http://www.w3.org/2005/xpath-functions/collation/html-ascii-case-insensitive";

enum class Search { StartsWith, EndsWith, Contains };

// An empty t matches under each kind: zero bytes compare equal, and strstr returns s itself.
bool search_bytes(Search kind, const char *s, const char *t) {
  size_t ls = std::strlen(s), lt = std::strlen(t);
  switch (kind) {
    case Search::StartsWith: return std::strncmp(s, t, lt) == 0;
    // The length test must come first, because ls - lt is unsigned and would wrap for a longer t.
    // With "hello" and "llo", 5 - 3 = 2, so the three bytes from offset 2 are compared.
    case Search::EndsWith: return lt <= ls && std::memcmp(s + ls - lt, t, lt) == 0;
    case Search::Contains: return std::strstr(s, t) != nullptr;
  }
  return false;
}

bool search_folded(Search kind, const char *s, const char *t) {
  switch (kind) {
    case Search::StartsWith: return xpath_starts_with_fold(s, t);
    case Search::EndsWith: return xpath_ends_with_fold(s, t);
    case Search::Contains: return xpath_contains_fold(s, t);
  }
  return false;
}

QuorvelXPathResult *search_function(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, Search kind,
                                    const char *name) {
  if (nargs != 2 && nargs != 3) {
    xpath_context_error(ctx, "%s() requires 2 or 3 arguments, got %zu", name, nargs);
    return nullptr;
  }
  QuorvelXPathResult *first = fn_eval_arg(ctx, args, nargs, 0);
  if (!first) return nullptr;
  QuorvelXPathResult *second = fn_eval_arg(ctx, args, nargs, 1);
  if (!second) {
    xpath_result_free(first);
    return nullptr;
  }
  // The collation is evaluated after both operands, so an operand that fails is reported first. A
  // mode of -1 skips the text conversion but still passes through the two frees below.
  int mode = nargs == 3 ? collation_mode_c(ctx, args[2]) : 0;
  char *s = mode < 0 ? nullptr : result_to_string(first);
  char *t = mode < 0 ? nullptr : result_to_string(second);
  xpath_result_free(first);
  xpath_result_free(second);
  if (mode < 0) return nullptr;
  // A string that cannot be allocated is compared as the empty string.
  const char *sv = s ? s : "", *tv = t ? t : "";
  bool found = mode == 1 ? search_folded(kind, sv, tv) : search_bytes(kind, sv, tv);
  qv::rt_free(s);
  qv::rt_free(t);
  return fn_boolean_result(found);
}

QuorvelXPathResult *split_function(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool before) {
  const char *name = before ? "substring-before" : "substring-after";
  if (nargs != 2 && nargs != 3) {
    xpath_context_error(ctx, "%s() requires exactly 2 or 3 arguments", name);
    return nullptr;
  }
  if (nargs == 3) {
    // Here the collation is checked before the operands are evaluated, and its result must be of
    // the string kind. The uri points into that result, so the check is finished before the result
    // is freed.
    QuorvelXPathResult *collation = fn_eval_arg(ctx, args, nargs, 2);
    if (!collation) return nullptr;
    const char *uri = collation->kind == QUORVEL_XPATH_STRING ? collation->value.string : nullptr;
    bool supported = uri && (!*uri || std::strcmp(uri, kCodepointCollation) == 0);
    xpath_result_free(collation);
    if (!supported) {
      xpath_context_error(ctx, "%s(): unsupported collation", name);
      return nullptr;
    }
  }
  char *s = nullptr, *t = nullptr;
  // Unlike search_function, this goes through fn_eval_string, so arrays are atomized and numbers
  // are written in the form the context asks for.
  if (!fn_eval_string(ctx, args, nargs, 0, &s)) return nullptr;
  if (!fn_eval_string(ctx, args, nargs, 1, &t)) {
    qv::rt_free(s);
    return nullptr;
  }
  char *out = nullptr;
  // An empty t counts as found at the start, giving "" before it and all of s after it. For
  // "a=b=c" and "=", the hit is at offset 1: before gives "a", after gives "b=c".
  const char *hit = *t ? std::strstr(s, t) : s;
  if (!hit)
    out = qv::rt_strdup("");
  else if (before)
    out = qv::rt_strndup(s, static_cast<size_t>(hit - s));
  else
    out = qv::rt_strdup(hit + std::strlen(t));
  qv::rt_free(s);
  qv::rt_free(t);
  // A failed copy needs no test here, since fn_string_result turns a NULL text into a NULL result.
  return fn_string_result(out);
}

}  // namespace

// Returns 0 for codepoint comparison, 1 for ASCII case folding and -1 when the call must fail.
// URIs are matched byte for byte, with no resolving of relative forms.
int collation_mode_c(XPathEvalContext *ctx, XPathAstNode *node) {
  if (!ctx) return -1;
  if (!node) {
    xpath_context_error(ctx, "NULL AST node");
    return -1;
  }
  QuorvelXPathResult *r = evaluate_expr(ctx, node);
  if (!r) return -1;
  char *uri = result_to_string(r);
  xpath_result_free(r);
  if (!uri) return 0;
  int mode = 0;
  if (std::strcmp(uri, kCodepointCollation) == 0) {
    mode = 0;
  } else if (std::strcmp(uri, kAsciiCaseInsensitiveCollation) == 0) {
    mode = 1;
  } else {
    xpath_context_error(ctx, "unknown collation %s", uri);
    mode = -1;
  }
  qv::rt_free(uri);
  return mode;
}

// The arity is checked against nargs inside search_function, so the limits passed in are not read
// here.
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
