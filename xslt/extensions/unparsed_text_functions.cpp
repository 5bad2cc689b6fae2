// unparsed-text(), unparsed-text-lines() and unparsed-text-available()
// inside a transform: a relative URI resolves against the static base URI
// of the instruction that makes the call, so that a module names its
// resources beside itself wherever it was included from (XSLT 3.0 §5.8,
// F&O 3.1 §14.8).
#include "core/memory/alloc.h"
#include "functions/support/document_functions.h"
#include "functions/support/handler_support.h"
#include "functions/text/uri_reference.h"
#include "xpath/values/result.h"
#include "xslt/model/xslt_functions.h"

namespace {

// The three handlers share one path: evaluate and atomize the first argument, settle the refused
// and empty cases, make a relative reference absolute, then let fn_unparsed_text_of answer in the
// form the handler chose.
QuorvelXPathResult *module_relative_text(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data,
                                         UnparsedTextForm form) {
  auto *state = static_cast<XsltTransformState *>(user_data);
  QuorvelXPathResult *given = fn_eval_atomized_arg(ctx, args, nargs, 0);
  if (given == nullptr) return nullptr;
  // A refused argument yields NULL in every form, so the availability test does not turn it into
  // false.
  if (fn_string_argument_refused(ctx, given, false)) {
    xpath_result_free(given);
    return nullptr;
  }
  // An empty argument names no resource: the availability test answers false, the two reading
  // forms an empty node set.
  if (fn_is_empty_nodeset(given)) {
    xpath_result_free(given);
    return form == UnparsedTextForm::Available ? fn_boolean_result(false) : fn_nodeset_result(nullptr);
  }
  char *reference = fn_result_text(ctx, given);
  xpath_result_free(given);
  if (reference == nullptr) return nullptr;
  char *base = state != nullptr && !uri_has_scheme(reference) ? xslt_static_base_uri(state) : nullptr;
  char *uri = base != nullptr && uri_has_scheme(base) ? uri_resolve_reference(base, reference) : nullptr;
  QuorvelXPathResult *r =
      base != nullptr && uri == nullptr ? nullptr : fn_unparsed_text_of(ctx, uri != nullptr ? uri : reference, form);
  // Freed only now, since the call above reads either uri or reference.
  qv::rt_free(uri);
  qv::rt_free(base);
  qv::rt_free(reference);
  return r;
}

}  // namespace

XSLT_FUNCTION_HANDLER(xslt_fn_unparsed_text) {
  (void)min_args, (void)max_args;
  return module_relative_text(ctx, args, nargs, user_data, UnparsedTextForm::Text);
}

XSLT_FUNCTION_HANDLER(xslt_fn_unparsed_text_lines) {
  (void)min_args, (void)max_args;
  return module_relative_text(ctx, args, nargs, user_data, UnparsedTextForm::Lines);
}

// Resolves as the two reading functions do, so the same argument and static base test the URI they
// would read.
XSLT_FUNCTION_HANDLER(xslt_fn_unparsed_text_available) {
  (void)min_args, (void)max_args;
  return module_relative_text(ctx, args, nargs, user_data, UnparsedTextForm::Available);
}
