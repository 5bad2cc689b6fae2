// Evaluation with namespace and variable sets: the context path of compiled
// expressions, and the one-shot entries that compile, evaluate and release.
#include "core/records/document.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/entry/compiled.h"
#include "xpath/entry/eval_pipeline.h"

namespace {

// The rules a handle was compiled for; a NULL handle fails later.
XPathLanguage language_of(const QuorvelXPathCompiled *compiled) {
  return compiled != nullptr ? static_cast<XPathLanguage>(compiled->language) : kXPathLanguage10;
}

// Evaluates a handle at position and size 1 with the bindings, by the rules
// it was compiled for; a strict handle evaluated at no node of an empty
// document has no context item.
QuorvelXPathResult *eval_handle(const QuorvelXPathCompiled *compiled, QuorvelDocument *doc, QuorvelNode *context,
                                QuorvelXPathNamespaceSet *ns, QuorvelXPathVariableSet *vars) {
  const XPathLanguage language = language_of(compiled);
  return compiled_eval_context(compiled, doc, context, ns, vars, 1, 1, language, nullptr, false, true,
                               xpath_public_focus_absent(doc, context, language));
}

// Compiles the text (a syntax error goes to the thread's last-error text),
// evaluates it at position and size 1 with the bindings, and releases it.
QuorvelXPathResult *eval_once(QuorvelDocument *doc, QuorvelNode *context, const char *expression,
                              QuorvelXPathNamespaceSet *ns, QuorvelXPathVariableSet *vars) {
  if (doc == nullptr || expression == nullptr) return nullptr;
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(expression);
  if (compiled == nullptr) return nullptr;
  QuorvelXPathResult *result = eval_handle(compiled, doc, context, ns, vars);
  quorvel_xpath_compiled_free(compiled);
  return result;
}

}  // namespace

QuorvelXPathResult *quorvel_xpath_compiled_eval_in(const QuorvelXPathCompiled *compiled, XPathEvalContext *ctx) {
  if (compiled == nullptr || ctx == nullptr || ctx->document == nullptr) return nullptr;
  return xpath_context_run(ctx, compiled->tree, &compiled->program);
}

QuorvelXPathResult *compiled_eval_context(const QuorvelXPathCompiled *compiled, QuorvelDocument *doc,
                                          QuorvelNode *context, QuorvelXPathNamespaceSet *ns,
                                          QuorvelXPathVariableSet *vars, uint64_t position, uint64_t size,
                                          XPathLanguage language, XPathJoinCache **joins, bool decimal_numbers,
                                          bool check_calls, bool absent_focus) {
  if (compiled == nullptr || doc == nullptr) return nullptr;
  XPathEvalContext ctx;
  QuorvelXPathResult *result = nullptr;
  if (xpath_context_build(&ctx, doc, context)) {
    xpath_context_set_language(&ctx, language);
    ctx.decimal_number_text = decimal_numbers;
    if (absent_focus && context == nullptr) ctx.context_node = nullptr;
    ctx.namespaces = ns;
    if (ns != nullptr) ctx.default_element_namespace = ns->default_element;
    ctx.variables = vars;
    ctx.position = position;
    ctx.size = size == 0 ? 1 : size;
    if (joins != nullptr) ctx.join_cache = *joins;
    // Calls that no function answers fail before evaluation begins, taken
    // or not; embedding languages that resolve names late skip the check.
    if (!check_calls ||
        (xpath_check_function_calls(&ctx, compiled->tree) && xpath_check_name_tests(&ctx, compiled->tree)))
      result = xpath_context_run(&ctx, compiled->tree, &compiled->program);
    else
      xpath_document_error(doc, ctx.message);
    // An evaluation nested in this one (an XSLT function the expression
    // calls) may have made the caller's tables first: those stay, and the
    // ones this context made meanwhile go with its cleanup.
    if (joins != nullptr && *joins == nullptr) *joins = ctx.join_cache;
    if (joins != nullptr && ctx.join_cache == *joins) ctx.join_cache = nullptr;
  }
  xpath_context_cleanup(&ctx);
  return result;
}

QuorvelXPathResult *quorvel_xpath_compiled_eval_ctx(const QuorvelXPathCompiled *compiled, QuorvelDocument *doc,
                                                    QuorvelNode *context, QuorvelXPathNamespaceSet *ns,
                                                    QuorvelXPathVariableSet *vars, uint64_t position,
                                                    uint64_t size, XPathJoinCache **joins, bool decimal_numbers,
                                                    bool xsd_numbers, bool xpath1_compatible, bool absent_focus) {
  // XSLT 2.0 and later stylesheets follow XPath 3.1, in the compatibility
  // mode under version="1.0"; XSLT 1.0 stylesheets follow XPath 1.0.
  const XPathLanguage language = !xsd_numbers         ? kXPathLanguage10
                                 : xpath1_compatible ? kXPathLanguageCompatible
                                                     : kXPathLanguageStrict;
  return compiled_eval_context(compiled, doc, context, ns, vars, position, size, language, joins, decimal_numbers,
                               false, absent_focus);
}

extern "C" QuorvelXPathResult *quorvel_xpath_compiled_eval_ns(const QuorvelXPathCompiled *compiled,
                                                              QuorvelDocument *doc, QuorvelNode *context,
                                                              QuorvelXPathNamespaceSet *ns) {
  return eval_handle(compiled, doc, context, ns, nullptr);
}

extern "C" QuorvelXPathResult *quorvel_xpath_compiled_eval_vars(const QuorvelXPathCompiled *compiled,
                                                                QuorvelDocument *doc, QuorvelNode *context,
                                                                QuorvelXPathVariableSet *vars) {
  return eval_handle(compiled, doc, context, nullptr, vars);
}

extern "C" QuorvelXPathResult *quorvel_xpath_compiled_eval_ns_vars(const QuorvelXPathCompiled *compiled,
                                                                   QuorvelDocument *doc, QuorvelNode *context,
                                                                   QuorvelXPathNamespaceSet *ns,
                                                                   QuorvelXPathVariableSet *vars) {
  return eval_handle(compiled, doc, context, ns, vars);
}

extern "C" QuorvelXPathResult *quorvel_xpath_eval_ns(QuorvelDocument *doc, QuorvelNode *context,
                                                     const char *expression, QuorvelXPathNamespaceSet *ns) {
  return eval_once(doc, context, expression, ns, nullptr);
}

extern "C" QuorvelXPathResult *quorvel_xpath_eval_with_vars(QuorvelDocument *doc, const char *expression,
                                                            QuorvelXPathVariableSet *vars) {
  return eval_once(doc, nullptr, expression, nullptr, vars);
}

extern "C" QuorvelXPathResult *quorvel_xpath_eval_with_vars_context(QuorvelDocument *doc, QuorvelNode *context,
                                                                    const char *expression,
                                                                    QuorvelXPathVariableSet *vars) {
  return eval_once(doc, context, expression, nullptr, vars);
}

extern "C" QuorvelXPathResult *quorvel_xpath_eval_ns_versioned(QuorvelDocument *doc, QuorvelNode *context,
                                                               const char *expression, QuorvelXPathNamespaceSet *ns,
                                                               int version, int *status) {
  if (status != nullptr) *status = QUORVEL_OK;
  if (doc == nullptr || expression == nullptr) {
    if (status != nullptr) *status = QUORVEL_ERROR_NULL;
    return nullptr;
  }
  QuorvelXPathCompiled *compiled = xpath_compile_for_version(expression, version, status);
  if (compiled == nullptr) return nullptr;
  QuorvelXPathResult *result = eval_handle(compiled, doc, context, ns, nullptr);
  quorvel_xpath_compiled_free(compiled);
  if (result == nullptr && status != nullptr) *status = QUORVEL_ERROR_XPATH;
  return result;
}
