// Functions declared in a query's prolog. A query that declares any is
// evaluated with a registry of its own: the standard functions plus one
// entry per declaration, whose user data is the inline function item of
// the declaration's body. The document's own functions (caller-registered,
// EXSLT, transform) are then not visible.
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/eval/function_items.h"
#include "xpath/eval/function_registry.h"
#include "xpath/eval/registry_services.h"
#include "xpath/values/result.h"
#include "core/errors/stack_guard.h"
#include "xpath/eval/user_functions.h"
#include "xquery/evaluation.h"

namespace {

QuorvelXPathResult *declared_function_thunk(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs,
                                            void *user_data, int, int) {
  auto *function = static_cast<XqDeclaredFunction *>(user_data);
  XqEvaluation *ev = function->evaluation;
  // Declared functions may call themselves: the depth of such calls is
  // bounded by the thread's nesting limit and by its stack.
  if (ev->call_depth >= ev->call_limit) {
    xpath_context_error(ctx, "declared functions nested too deeply (more than %u calls)", ev->call_limit);
    return nullptr;
  }
  if (!qv::stack_left()) {
    xpath_context_error(ctx, "declared functions nested too deeply for the thread's stack (%u calls)",
                        ev->call_depth);
    return nullptr;
  }
  size_t slots = nargs > 0 ? nargs : 1;
  auto *texts = static_cast<char **>(qv::rt_calloc(slots, sizeof(char *)));
  bool ok = texts != nullptr;
  for (size_t i = 0; ok && i < nargs; ++i) {
    // An argument travels with its items and types; a failing argument
    // fails the call (its message stays in place), and so the query.
    QuorvelXPathResult *value = xq_evaluate(ctx, args[i]);
    texts[i] = value != nullptr ? fn_item_arg_string(value) : nullptr;
    ok = texts[i] != nullptr;
    xpath_result_free(value);
  }
  QuorvelXPathResult *result = nullptr;
  if (ok) {
    ++ev->call_depth;
    result = xpath_call_function_item(ctx, function->item_text, texts, nargs);
    --ev->call_depth;
  }
  if (texts != nullptr)
    for (size_t i = 0; i < nargs; ++i) qv::rt_free(texts[i]);
  qv::rt_free(texts);
  return result;
}

}  // namespace

bool xq_register_functions(XqEvaluation *ev) {
  const QuorvelXQuery *query = ev->query;
  uint64_t declared = 0;
  for (uint64_t d = 0; d < query->declaration_count; ++d)
    if (query->declarations[d].kind == XQ_DECL_FUNCTION) ++declared;
  if (declared == 0) return true;
  const XPathRegistry *standard = xpath_function_registry_get_standard();
  if (standard == nullptr) return false;
  XPathRegistry *own = xpath_registry_copy(standard->entries, standard->count);
  if (own == nullptr) return false;
  // The context frees a registry it does not borrow.
  ev->ctx.registry = own;
  ev->ctx.registry_borrowed = 0;
  ev->functions = static_cast<XqDeclaredFunction *>(qv::rt_calloc(declared, sizeof(XqDeclaredFunction)));
  if (ev->functions == nullptr) return false;
  for (uint64_t d = 0; d < query->declaration_count; ++d) {
    const XQueryPrologDecl &decl = query->declarations[d];
    if (decl.kind != XQ_DECL_FUNCTION) continue;
    XqDeclaredFunction &function = ev->functions[ev->function_count];
    function.evaluation = ev;
    function.item_text = xpath_inline_function_text(decl.parameters, decl.expression);
    if (function.item_text == nullptr) return false;
    ++ev->function_count;
    uint64_t entries = own->count;
    const XPathFunctionEntry *existing = xpath_function_registry_get(own, decl.name);
    int arity = static_cast<int>(decl.arity);
    xpath_function_registry_register_ud(own, decl.name, declared_function_thunk, arity, arity, &function);
    // A registration that found no room is dropped by the registry.
    if (existing == nullptr && own->count == entries) return false;
  }
  return true;
}

void xq_release_functions(XqEvaluation *ev) {
  for (uint64_t i = 0; i < ev->function_count; ++i) qv::rt_free(ev->functions[i].item_text);
  qv::rt_free(ev->functions);
  ev->functions = nullptr;
  ev->function_count = 0;
}
