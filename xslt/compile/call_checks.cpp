// Every function call of an XSLT 2.0 or 3.0 element's expressions names a
// function that exists with that number of arguments, or the stylesheet is
// in error (XPST0017, XPath 3.1 §3.1.5.1; XSLT 3.0 §24.1.2: only under
// XSLT 1.0 behaviour is an unknown extension function an error of the call
// that is evaluated, XTDE1425). The calls are resolved when a run starts,
// against the functions the run has (the standard, XSLT and EXSLT ones,
// func:function declarations and functions a caller registered on the
// source), before any template or global is evaluated: a call on a path
// the run never takes fails too.
#include "xslt/compile/call_checks.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "xpath/entry/compiled.h"
#include "xpath/eval/custom_registry.h"
#include "xpath/context/eval_context.h"
#include "xpath/entry/eval_pipeline.h"
#include "xslt/model/engine.h"
#include "xslt/compile/xslt_compile.h"

void xslt_note_calls(XsltCompileContext *ctx, QuorvelElement *element, const QuorvelXPathCompiled *expression,
                     QuorvelXPathCompiled *owned) {
  int major = xslt_compile_major_version(ctx, element);
  if ((!expression && !owned) || major < 2 || major > 3) {
    quorvel_xpath_compiled_free(owned);
    return;
  }
  auto *check = static_cast<XsltCallCheck *>(qv::rt_calloc(1, sizeof(XsltCallCheck)));
  if (!check) {  // without memory the calls are resolved when they are made
    quorvel_xpath_compiled_free(owned);
    return;
  }
  check->expression = owned ? owned : expression;
  check->owned = owned;
  check->namespaces = xslt_namespaces_in_scope(ctx, element);
  check->module_uri = ctx->module ? ctx->module->uri : nullptr;
  check->line = static_cast<int32_t>(quorvel_node_line(quorvel_element_as_node(element)));
  check->next = ctx->stylesheet->call_checks;
  ctx->stylesheet->call_checks = check;
}

bool xslt_check_calls(XsltTransformState *state) {
  const XsltCallCheck *checks = state->stylesheet ? state->stylesheet->call_checks : nullptr;
  if (!checks) return true;
  // Nothing to judge by without the run's functions: each call is then
  // resolved when made. One context serves every expression: only the
  // namespaces differ.
  if (!quorvel_xpath_build_custom_registry(state->source_document)) return true;
  XPathEvalContext eval;
  if (!xpath_context_build(&eval, state->source_document, nullptr)) return true;
  bool ok = true;
  for (const XsltCallCheck *check = checks; check && ok; check = check->next) {
    const XPathAstNode *tree = check->expression ? check->expression->tree : nullptr;
    if (!tree) continue;
    eval.namespaces = check->namespaces;
    if (!xpath_check_function_calls(&eval, tree)) {
      char place[512];
      xslt_error_place(check->module_uri, check->line, place);
      const char *text = quorvel_xpath_compiled_text(check->expression);
      // The check names its own code (XPST0017, XPST0081) first.
      const bool coded = std::strncmp(eval.message, "XPST00", 6) == 0 && std::strlen(eval.message) > 10;
      xslt_fail(state, "%.8s: %s%s in the expression \"%s\"", coded ? eval.message : "XPST0017", place,
                coded ? eval.message + 10 : eval.message, text ? text : "");
      ok = false;
    }
  }
  xpath_context_cleanup(&eval);
  return ok;
}

void xslt_call_checks_free(XsltCallCheck *list) {
  while (list) {
    XsltCallCheck *next = list->next;
    quorvel_xpath_compiled_free(list->owned);
    qv::rt_free(list);
    list = next;
  }
}
