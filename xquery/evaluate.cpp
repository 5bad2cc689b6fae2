// Evaluating a query: context set-up, the prolog, the body and the shape
// of the result; and the public evaluation entries.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "xpath/values/conversions.h"
#include "xpath/entry/eval_pipeline.h"
#include "xpath/eval/custom_registry.h"
#include "xpath/eval/function_registry.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"
#include "xquery/evaluation.h"
#include "xquery/nesting.h"
#include "xquery/span.h"

// On success the entry owns the array, and on failure it is freed here, so a caller has nothing
// left to release either way.
bool xq_bind_nodes(QuorvelXPathVariableSet *set, const char *name, XPathNodeArray *nodes) {
  XPathVariableEntry *entry = xpath_variable_set_add(set, name, XPATH_VAR_NODESET);
  if (entry == nullptr) {
    xpath_nodeset_free(nodes);
    return false;
  }
  // A name bound before still holds its old array, which would leak if it were only overwritten.
  // The new array must therefore not be the one the variable already holds.
  xpath_nodeset_free(entry->value.nodes);
  entry->value.nodes = nodes;
  return true;
}

QuorvelXPathResult *xq_evaluate(XPathEvalContext *ctx, const XPathAstNode *expression) {
  // The count of failed allocations is compared before and after: if it goes from 3 to 4 during
  // the evaluation, even a finished result is freed and NULL returned. With the count unchanged,
  // the result passes through as it is, NULL included.
  unsigned long failures = qv::failed_allocations();
  QuorvelXPathResult *result = evaluate_expr(ctx, expression);
  if (qv::failed_allocations() == failures) return result;
  xpath_result_free(result);
  return nullptr;
}

bool xq_bind(XPathEvalContext *ctx, const char *name, QuorvelXPathResult *value) {
  XPathNodeArray *nodes = xpath_result_take_items(ctx, value);
  // When no array comes back the variable set is not touched, so an earlier binding of the name
  // stays.
  return nodes != nullptr && xq_bind_nodes(ctx->variables, name, nodes);
}

namespace {

// Records the pair in two places: the context's array, with its own string copies, and the
// namespace set. A repeated prefix is appended to the array again, not merged.
bool add_query_namespace(XqEvaluation &ev, const char *prefix, const char *uri) {
  XPathEvalContext &ctx = ev.ctx;
  // Grows only when full, by doubling: 0 becomes 8, then 16, then 32.
  if (ctx.query_namespace_count == ctx.query_namespace_capacity) {
    uint64_t capacity = ctx.query_namespace_capacity ? ctx.query_namespace_capacity * 2 : 8;
    auto *grown = static_cast<XPathQueryNamespace *>(
        qv::rt_realloc(ctx.query_namespaces, static_cast<size_t>(capacity) * sizeof(XPathQueryNamespace)));
    if (grown == nullptr) return false;
    ctx.query_namespaces = grown;
    ctx.query_namespace_capacity = capacity;
  }
  XPathQueryNamespace pair{qv::rt_strdup(prefix), qv::rt_strdup(uri)};
  // One copy may have succeeded while the other failed, so both are released.
  if (pair.prefix == nullptr || pair.uri == nullptr) {
    qv::rt_free(pair.prefix);
    qv::rt_free(pair.uri);
    return false;
  }
  ctx.query_namespaces[ctx.query_namespace_count++] = pair;
  ctx.query_namespaces_present = 1;
  // Name tests resolve prefixes through the namespace set.
  if (ev.namespaces == nullptr && (ev.namespaces = quorvel_xpath_ns_set_new()) == nullptr) return false;
  // The context only borrows the set; the evaluation owns it and tear_down frees it.
  ctx.namespaces = ev.namespaces;
  return quorvel_xpath_ns_set_add(ev.namespaces, prefix, uri) == 0;
}

// The expression an external variable takes its value from: the caller's
// value text (compiled now and kept to the end of the evaluation), else
// its default. NULL with *failed when the value cannot be had.
const XPathAstNode *external_value(XqEvaluation &ev, const XQueryPrologDecl &decl, const char *const *names,
                                   const char *const *values, size_t count, bool *failed) {
  // The first matching name wins when the caller passes duplicates, and NULL names are skipped. A
  // match never falls back to the default: a value that does not compile is a failure.
  for (size_t i = 0; i < count; ++i) {
    if (names[i] == nullptr || std::strcmp(names[i], decl.name) != 0) continue;
    const char *text = values[i] != nullptr ? values[i] : "";
    auto *grown = static_cast<XPathAstNode **>(
        qv::rt_realloc(ev.value_trees, static_cast<size_t>(ev.value_tree_count + 1) * sizeof(XPathAstNode *)));
    XPathAstNode *tree = grown != nullptr ? parse_expr_span(text, text + std::strlen(text)) : nullptr;
    // Stored even when the parse failed, because the reallocation may have moved the block and
    // tear_down must free the current one.
    if (grown != nullptr) ev.value_trees = grown;
    if (tree == nullptr) {
      *failed = true;
      return nullptr;
    }
    // The evaluation owns the tree from here on, so the caller must not free what is returned.
    ev.value_trees[ev.value_tree_count++] = tree;
    return tree;
  }
  if (decl.expression == nullptr)
    xpath_context_error(&ev.ctx, "unbound external variable $%s", decl.name ? decl.name : "");
  *failed = decl.expression == nullptr;
  return decl.expression;
}

// Works through the declarations in query order, so a variable's expression is evaluated with the
// earlier ones already bound: a second variable can use the first, not the reverse. Function
// declarations are passed over, as set_up has registered them.
bool run_prolog(XqEvaluation &ev, const char *const *names, const char *const *values, size_t count) {
  const QuorvelXQuery *query = ev.query;
  for (uint64_t d = 0; d < query->declaration_count; ++d) {
    const XQueryPrologDecl &decl = query->declarations[d];
    if (decl.kind == XQ_DECL_NAMESPACE) {
      if (!add_query_namespace(ev, decl.name ? decl.name : "", decl.uri ? decl.uri : "")) return false;
    } else if (decl.kind == XQ_DECL_DEFAULT_ELEMENT_NAMESPACE) {
      // A later declaration overrides an earlier one. The pointer is borrowed from the query,
      // which must outlive the evaluation.
      ev.ctx.default_element_namespace = decl.uri;
    } else if (decl.kind == XQ_DECL_VARIABLE) {
      bool failed = false;
      const XPathAstNode *expression =
          decl.external ? external_value(ev, decl, names, values, count, &failed) : decl.expression;
      if (failed || expression == nullptr) return false;
      QuorvelXPathResult *value = xq_evaluate(&ev.ctx, expression);
      // xq_bind takes the value over, so it is not freed here even when binding fails.
      if (value == nullptr || !xq_bind(&ev.ctx, decl.name, value)) return false;
    }
  }
  return true;
}

bool set_up(XqEvaluation &ev, QuorvelDocument *document, QuorvelNode *context) {
  XPathEvalContext &ctx = ev.ctx;
  ctx.document = document;
  ctx.context_node = context;
  ctx.position = 1;
  ctx.size = 1;
  ctx.xquery_mode = 1;
  ctx.language = kXPathLanguageStrict;  // XQuery has no XPath 1.0 compatibility mode
  // A registry built for the document is preferred; NULL means the standard one is used.
  if (XPathRegistry *own = quorvel_xpath_build_custom_registry(document)) {
    ctx.registry = own;
    ctx.registry_borrowed = 1;
  } else {
    ctx.registry = xpath_function_registry_get_standard();
  }
  // A temporary guard is made just to read its limit, which lies between 1 and 1024: a setting of
  // 0 gives 1, and 5000 gives 1024.
  ev.call_limit = static_cast<uint32_t>(XqNesting().limit);
  // Registration comes last because it starts from the context's registry, which must be chosen by
  // then.
  return ctx.registry != nullptr && (ctx.variables = xpath_variable_set_new()) != nullptr &&
         xq_register_functions(&ev);
}

// Whether every function the body and the declared functions call exists
// with that arity: an unknown name fails before evaluation (XPST0017),
// even in a branch never taken. The prolog's namespaces and functions are
// known by then.
bool calls_known(XqEvaluation &ev) {
  const QuorvelXQuery *query = ev.query;
  for (uint64_t d = 0; d < query->declaration_count; ++d) {
    const XQueryPrologDecl &decl = query->declarations[d];
    // Variable expressions are not checked here, since run_prolog has already evaluated them.
    if (decl.kind == XQ_DECL_FUNCTION && !xpath_check_function_calls(&ev.ctx, decl.expression)) return false;
  }
  return xpath_check_function_calls(&ev.ctx, query->return_expression);
}

// Also runs after a failure at any step, so it must cope with members that were never filled in.
void tear_down(XqEvaluation &ev) {
  xpath_variable_set_free(ev.ctx.variables);
  // Cleared so that the context cleanup that follows does not see the freed set.
  ev.ctx.variables = nullptr;
  xpath_context_cleanup(&ev.ctx);
  xq_release_functions(&ev);
  quorvel_xpath_ns_set_free(ev.namespaces);
  for (uint64_t i = 0; i < ev.value_tree_count; ++i) ast_node_free(ev.value_trees[i]);
  qv::rt_free(ev.value_trees);
}

}  // namespace

// Every NULL leaves its message in the thread's last-error text (and the
// document's, for a failed evaluation).
QuorvelXPathResult *xq_eval_impl(const QuorvelXQuery *query, QuorvelDocument *document, QuorvelNode *context,
                                 const char *const *names, const char *const *values, size_t count) {
  if (query == nullptr || document == nullptr) {
    qv::set_last_error_message("XQuery: %s", query == nullptr ? "no query" : "no document");
    return nullptr;
  }
  if (context == nullptr) context = reinterpret_cast<QuorvelNode *>(quorvel_document_root(document));
  if (context == nullptr) {
    qv::set_last_error_message("XQuery: the document has no root element and no context node was given");
    return nullptr;
  }
  // The zeroed state matters: growing the arrays and tear_down both rely on NULL pointers and zero
  // counts.
  XqEvaluation ev{};
  ev.query = query;
  QuorvelXPathResult *result = nullptr;
  // The order is fixed: the prolog needs the registry and variable set, and the call check needs
  // the prolog's namespaces. The first failure skips the rest.
  if (set_up(ev, document, context) && run_prolog(ev, names, values, count) && calls_known(ev)) {
    result = xq_evaluate(&ev.ctx, query->return_expression);
  }
  if (result == nullptr) {
    if (ev.ctx.message[0] != '\0') xpath_document_error(document, ev.ctx.message);
    const char *known = quorvel_document_last_error(document);
    // The context's message comes first, then the document's, then a general text. This must
    // happen before tear_down, which cleans up the context holding the message.
    qv::set_last_error_message("%s", ev.ctx.message[0] != '\0'       ? ev.ctx.message
                                     : known != nullptr && known[0] ? known
                                                                    : "XQuery evaluation failed");
  }
  tear_down(ev);
  if (result == nullptr) return nullptr;
  // A number's string form is its canonical XSD form.
  if (result->kind == QUORVEL_XPATH_NUMBER && !result->integer_flag) result->typed_flag = 1;
  return result;
}

extern "C" QUORVEL_API QuorvelXPathResult *quorvel_xquery_eval(QuorvelXQuery *query, QuorvelDocument *document,
                                                               QuorvelNode *context) {
  // With no values passed, each external variable takes its default, and one without a default
  // fails the evaluation.
  return xq_eval_impl(query, document, context, nullptr, nullptr, 0);
}

extern "C" QUORVEL_API QuorvelXPathResult *quorvel_xquery_eval_params(QuorvelXQuery *query,
                                                                      QuorvelDocument *document,
                                                                      QuorvelNode *context, const char *const *names,
                                                                      const char *const *values, size_t count) {
  // NULL arrays are accepted only with a count of zero, since the name lookup indexes both.
  if (count != 0 && (names == nullptr || values == nullptr)) return nullptr;
  return xq_eval_impl(query, document, context, names, values, count);
}
