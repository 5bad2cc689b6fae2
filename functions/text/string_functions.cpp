// string, concat, substring, string-length, normalize-space, translate,
// upper-case and lower-case.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/text/unicode_case.h"
#include "functions/support/core_functions.h"
#include "functions/support/handler_support.h"
#include "xpath/values/value_carrier.h"
#include "functions/support/text_algorithms.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/conversions.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/node_array.h"
#include "xpath/values/number_text.h"
#include "xpath/values/string_value_check.h"

namespace {

// The text of an optional single argument, or the context node's string
// value without one. False only when the argument's evaluation failed;
// *out is NULL when memory ran out.
bool text_or_context(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, char **out) {
  *out = nullptr;
  if (nargs == 0) {
    *out = fn_context_string(ctx);
    return true;
  }
  // The result is only needed until its text has been taken, and is released on the refusing path
  // as well as on the normal one.
  QuorvelXPathResult *r = fn_eval_atomized_arg(ctx, args, nargs, 0);
  if (!r) return false;
  if (fn_string_argument_refused(ctx, r, false)) {
    xpath_result_free(r);
    return false;
  }
  *out = fn_result_text(ctx, r);
  xpath_result_free(r);
  return true;
}

// One argument of concat, of type xs:anyAtomicType?: under the typed
// rules more than one item is XPTY0004.
bool concat_part(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out) {
  *out = nullptr;
  // True means the argument was dealt with there, with a NULL *out standing for failure. Only on
  // false does the general evaluation below run, so the argument is not evaluated a second time
  // here.
  if (fn_child_step_text(ctx, args, nargs, index, out)) return *out != nullptr;
  QuorvelXPathResult *r = fn_eval_atomized_arg(ctx, args, nargs, index);
  if (!r) return false;
  // Without the typed rules a longer sequence is not refused here and goes on to fn_result_text.
  if (xpath_typed_rules(ctx) && r->kind == QUORVEL_XPATH_NODESET && r->value.nodes != nullptr &&
      r->value.nodes->count > 1) {
    xpath_result_free(r);
    fn_coded_error(ctx, "XPTY0004", "concat(): an argument is a sequence of more than one item");
    return false;
  }
  *out = fn_result_text(ctx, r);
  xpath_result_free(r);
  return *out != nullptr;
}

}  // namespace

// Takes its argument as an item, through fn_eval_arg and not the atomizing variant, and then
// decides itself whether that item has a string value. The checks run from the number of items to
// the refusal test, and only then is the text made.
XPATH_CORE_HANDLER(xpath_func_string) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs == 0) {
    // The refusal test comes before the text is read, so an item without a string value ends in
    // failure and not in some text.
    if (xpath_item_string_refused(ctx, ctx->context_node, "string()")) return nullptr;
    return fn_string_result(fn_context_string(ctx));
  }
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, 0);
  if (!r) return nullptr;
  // string($arg as item()?)
  if (xpath_typed_rules(ctx) && r->kind == QUORVEL_XPATH_NODESET && r->value.nodes != nullptr &&
      r->value.nodes->count > 1) {
    xpath_result_free(r);
    return fn_coded_error(ctx, "XPTY0004", "string(): the argument is a sequence of more than one item");
  }
  if (xpath_string_value_refused(ctx, r, "string()")) {
    xpath_result_free(r);
    return nullptr;
  }
  // Numbers are formatted with the context at hand, other kinds without it. The result must stay
  // alive until this text has been made.
  char *text = r->kind == QUORVEL_XPATH_NUMBER ? xpath_value_text(ctx, r) : result_to_string(r);
  xpath_result_free(r);
  return fn_string_result(text);
}

// Works in two passes: the first evaluates the arguments and adds up their lengths, the second
// copies them into one buffer of exactly that size. For "ab" and "c" the total is 3 and the buffer
// has 4 bytes.
XPATH_CORE_HANDLER(xpath_func_concat) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs < 2) {
    xpath_context_error(ctx, "concat() requires at least 2 arguments");
    return nullptr;
  }
  // The zeroed array matters for cleanup: when an argument fails, the slots after it are still
  // NULL and the loop at the end can free all nargs of them.
  auto **parts = static_cast<char **>(qv::rt_calloc(nargs, sizeof(char *)));
  if (!parts) return nullptr;
  size_t total = 0;
  bool ok = true;
  // Stops at the first failing argument, so later ones are not evaluated and no length is taken of
  // a missing part.
  for (size_t i = 0; i < nargs && ok; ++i) {
    ok = concat_part(ctx, args, nargs, i, &parts[i]);
    if (ok) total += std::strlen(parts[i]);
  }
  // After a failure nothing is allocated, joined stays NULL, and control still runs through the
  // shared cleanup below.
  char *joined = ok ? static_cast<char *>(qv::rt_alloc(total + 1)) : nullptr;
  if (joined) {
    size_t n = 0;
    for (size_t i = 0; i < nargs; ++i) {
      size_t len = std::strlen(parts[i]);
      std::memcpy(joined + n, parts[i], len);
      n += len;
    }
    joined[n] = '\0';
  }
  for (size_t i = 0; i < nargs; ++i) qv::rt_free(parts[i]);
  qv::rt_free(parts);
  return fn_string_result(joined);
}

XPATH_CORE_HANDLER(xpath_func_substring) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 2 && nargs != 3) {
    xpath_context_error(ctx, "substring() requires 2 or 3 arguments");
    return nullptr;
  }
  char *text = nullptr;
  double start = 0, length = 0;
  if (!fn_eval_string_param(ctx, args, nargs, 0, false, &text)) return nullptr;
  // The third argument is evaluated only if it was written, and a failure of either number must
  // release the text already obtained.
  if (!fn_eval_number(ctx, args, nargs, 1, &start) || (nargs == 3 && !fn_eval_number(ctx, args, nargs, 2, &length))) {
    qv::rt_free(text);
    return nullptr;
  }
  // Start and length are passed on as doubles, without rounding. The flag tells xpath_substring
  // whether a length was given; without it the 0 in length would look like a request for no
  // characters.
  char *out = xpath_substring(text, start, nargs == 3, length);
  qv::rt_free(text);
  return fn_string_result(out);
}

XPATH_CORE_HANDLER(xpath_func_string_length) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs > 1) {
    xpath_context_error(ctx, "string-length() requires 0 or 1 argument");
    return nullptr;
  }
  char *text = nullptr;
  if (!text_or_context(ctx, args, nargs, &text)) return nullptr;
  // The length is counted in UTF-8 characters and not in bytes, and a NULL text counts as 0.
  double length = text ? static_cast<double>(xpath_utf8_length(text)) : 0;
  qv::rt_free(text);
  return fn_number_result(length);
}

XPATH_CORE_HANDLER(xpath_func_normalize_space) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs > 1) {
    xpath_context_error(ctx, "normalize-space() requires 0 or 1 argument");
    return nullptr;
  }
  char *text = nullptr;
  if (!text_or_context(ctx, args, nargs, &text)) return nullptr;
  char *out = text ? xpath_normalize_space(text) : nullptr;
  qv::rt_free(text);
  // The fallback covers both a missing text and a failed normalization. It is a heap copy because
  // fn_string_result is given buffers that its callers here do not free afterwards.
  return fn_string_result(out ? out : qv::rt_strdup(""));
}

XPATH_CORE_HANDLER(xpath_func_translate) {
  (void)user_data, (void)min_args, (void)max_args;
  if (nargs != 3) {
    xpath_context_error(ctx, "translate() requires exactly 3 arguments");
    return nullptr;
  }
  // Starting from NULL lets the loop below free all three even when evaluation stopped early. The
  // flag i > 0 used in reading them marks the first argument as the optional one and the other two
  // as required.
  char *parts[3] = {nullptr, nullptr, nullptr};
  bool ok = true;
  // translate($arg as xs:string?, $map as xs:string, $trans as xs:string)
  for (size_t i = 0; i < 3 && ok; ++i) ok = fn_eval_string_param(ctx, args, nargs, i, i > 0, &parts[i]);
  char *out = ok ? xpath_translate(parts[0], parts[1], parts[2]) : nullptr;
  for (char *p : parts) qv::rt_free(p);
  return fn_string_result(out);
}

namespace {

// Shared body of upper-case and lower-case, which differ only in the flag. The mapping produces a
// separate string, so the argument's text is freed here whatever the outcome; a NULL text skips
// the mapping.
QuorvelXPathResult *change_case(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool upper) {
  char *text = nullptr;
  if (!fn_eval_string_param(ctx, args, nargs, 0, false, &text)) return nullptr;
  char *mapped = text != nullptr ? qv::unicode_case_map(text, upper) : nullptr;
  qv::rt_free(text);
  return fn_string_result(mapped);
}

}  // namespace

XPATH_CORE_HANDLER(xpath_func_upper_case) {
  (void)user_data, (void)min_args, (void)max_args;
  return change_case(ctx, args, nargs, true);
}

XPATH_CORE_HANDLER(xpath_func_lower_case) {
  (void)user_data, (void)min_args, (void)max_args;
  return change_case(ctx, args, nargs, false);
}
