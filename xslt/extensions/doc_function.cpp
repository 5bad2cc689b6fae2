// doc() and doc-available() inside a transform: the URI resolves against
// the module that makes the call, as document() resolves a string, so
// doc('') is the module's own document and every document is read at most
// once per run (XSLT 3.0 §20.1, F&O 3.1 §14.6).
#include <cstdio>

#include "core/memory/alloc.h"
#include "functions/support/document_functions.h"
#include "functions/support/handler_support.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xslt/compile/xslt_compile.h"
#include "xslt/model/xslt_functions.h"

namespace {

// The argument's string; NULL for the empty sequence (*empty set) or when
// evaluation fails.
char *uri_argument(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, bool *empty) {
  QuorvelXPathResult *given = fn_eval_arg(ctx, args, nargs, 0);
  if (given == nullptr) return nullptr;
  *empty = fn_is_empty_nodeset(given);
  char *text = *empty ? nullptr : quorvel_xpath_result_string(given);
  xpath_result_free(given);
  return text;
}

}  // namespace

XSLT_FUNCTION_HANDLER(xslt_fn_doc) {
  auto *state = static_cast<XsltTransformState *>(user_data);
  if (state == nullptr) return fn_doc(ctx, args, nargs, user_data, min_args, max_args);
  bool empty = false;
  char *reference = uri_argument(ctx, args, nargs, &empty);
  if (empty) return fn_nodeset_result(nullptr);
  if (reference == nullptr) return nullptr;
  bool failed = false;
  QuorvelNode *node = xslt_module_relative_document(state, reference, &failed);
  if (node == nullptr && !failed) {
    // The reader's reason, when this call read the resource.
    const char *reason = quorvel_last_error();
    char message[512];
    std::snprintf(message, sizeof message, "doc('%s'): cannot load document%s%s", reference,
                  reason && *reason ? ": " : "", reason ? reason : "");
    qv::rt_free(reference);
    return fn_coded_error(ctx, "FODC0002", message);
  }
  qv::rt_free(reference);
  if (failed) return nullptr;
  XPathNodeArray *array = xpath_nodeset_new();
  if (array == nullptr || xpath_nodeset_add(array, node) != QUORVEL_OK) {
    xpath_nodeset_free(array);
    return nullptr;
  }
  return fn_nodeset_result(array);
}

XSLT_FUNCTION_HANDLER(xslt_fn_doc_available) {
  auto *state = static_cast<XsltTransformState *>(user_data);
  if (state == nullptr) return fn_doc_available(ctx, args, nargs, user_data, min_args, max_args);
  bool empty = false;
  char *reference = uri_argument(ctx, args, nargs, &empty);
  if (empty) return fn_boolean_result(false);
  if (reference == nullptr) return nullptr;
  bool failed = false;
  QuorvelNode *node = xslt_module_relative_document(state, reference, &failed);
  qv::rt_free(reference);
  if (failed) return nullptr;
  return fn_boolean_result(node != nullptr);
}
