// error() and trace(): raising an error of the caller's choosing, and
// passing a value through unchanged.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"

namespace {

// The text of an optional argument: false when its evaluation failed; *out
// stays NULL for a missing argument or the empty sequence.
bool optional_text(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out) {
  *out = nullptr;
  if (index >= nargs) return true;
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, index);
  if (!value) return false;
  bool empty = fn_is_empty_nodeset(value) && value->kind == QUORVEL_XPATH_NODESET;
  if (!empty) *out = fn_result_text(ctx, value);
  xpath_result_free(value);
  return empty || *out != nullptr;
}

// The code error() names: *out stays NULL for the empty sequence (FOER0000);
// false with XPTY0004 written when the value is no xs:QName, or when its
// evaluation failed.
bool error_code_text(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, char **out) {
  *out = nullptr;
  if (nargs == 0) return true;
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  if (!value) return false;
  QNameArg kind = qname_arg_kind(value);
  if (kind == QNameArg::QName) *out = result_to_string(value);
  xpath_result_free(value);
  if (kind == QNameArg::Empty) return true;
  if (kind != QNameArg::QName) {
    xpath_context_error(ctx, "XPTY0004: the first argument of error() is no xs:QName");
    std::memcpy(ctx->error_code, "XPTY0004", 9);
  }
  return *out != nullptr;
}

}  // namespace

// error(), error($code), error($code, $description), error($code,
// $description, $object): always fails, with the code's local part (FOER0000
// when there is none) and the description in the message.
XPATH_CORE_HANDLER(fn_error) {
  FN_UNUSED_EXTRAS;
  char *code = nullptr, *description = nullptr;
  if (!error_code_text(ctx, args, nargs, &code)) return nullptr;
  if (!optional_text(ctx, args, nargs, 1, &description)) {
    qv::rt_free(code);
    return nullptr;
  }
  const char *local = code ? code : "FOER0000";
  if (const char *colon = std::strrchr(local, ':')) local = colon + 1;
  if (const char *brace = std::strrchr(local, '}')) local = brace + 1;
  xpath_context_error(ctx, "%s: %s", local, description ? description : "error() called");
  std::snprintf(ctx->error_code, sizeof ctx->error_code, "%s", local);
  qv::rt_free(code);
  qv::rt_free(description);
  return nullptr;
}

// trace($value), trace($value, $label): the value itself. The library writes
// nothing to the process's streams.
XPATH_CORE_HANDLER(fn_trace) {
  FN_UNUSED_EXTRAS;
  if (nargs >= 2) {
    QuorvelXPathResult *label = fn_eval_arg(ctx, args, nargs, 1);
    if (!label) return nullptr;
    xpath_result_free(label);
  }
  return fn_eval_arg(ctx, args, nargs, 0);
}

// load-xquery-module and transform: an expression evaluated by this library
// cannot load a query module or run a stylesheet; both report so with the
// codes the function library gives for an unavailable processor, once the
// argument has been evaluated (its own errors come first).
namespace {

QuorvelXPathResult *unavailable(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, const char *code,
                                const char *message) {
  QuorvelXPathResult *value = fn_eval_arg(ctx, args, nargs, 0);
  if (value == nullptr) return nullptr;
  xpath_result_free(value);
  return fn_coded_error(ctx, code, message);
}

}  // namespace

XPATH_CORE_HANDLER(fn_load_xquery_module) {
  FN_UNUSED_EXTRAS;
  return unavailable(ctx, args, nargs, "FOQM0006", "load-xquery-module: no XQuery processor is available to expressions");
}

XPATH_CORE_HANDLER(fn_transform) {
  FN_UNUSED_EXTRAS;
  return unavailable(ctx, args, nargs, "FOXT0004", "transform: stylesheets cannot be run from an expression");
}
