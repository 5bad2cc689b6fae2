// Evaluating a compiled query: the state of one evaluation and the steps
// that share it (prolog, declared functions, tuple stream, result shaping).
//
// Nothing is written into the query: every evaluation keeps its own state
// here, so one query may be evaluated on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpath/eval/binding_sets.h"
#include "xpath/context/eval_context.h"
#include "xquery/query.h"

struct XqEvaluation;

// The user data of a declared function's registry entry.
struct XqDeclaredFunction {
  char *item_text;  // the inline function item of the declaration's body
  XqEvaluation *evaluation;
};

struct XqEvaluation {
  XPathEvalContext ctx;
  const QuorvelXQuery *query;
  QuorvelXPathNamespaceSet *namespaces;   // prefixes of the prolog, for name tests
  XqDeclaredFunction *functions;
  uint64_t function_count;
  XPathAstNode **value_trees;  // compiled external values, kept to the end
  uint64_t value_tree_count;
  uint32_t call_depth;  // declared-function calls now running
  uint32_t call_limit;
};

// Evaluates the query against the document with the context node (the
// root element when NULL) and the external values: names[i] is a variable
// name without '$', values[i] an expression text. A new result owned by
// the caller, or NULL on any failure.
QuorvelXPathResult *xq_eval_impl(const QuorvelXQuery *query, QuorvelDocument *document, QuorvelNode *context,
                                 const char *const *names, const char *const *values, size_t count);

// Binds the name to the array as a node-set variable, replacing an earlier
// binding; the variable takes over the array (freed on failure).
bool xq_bind_nodes(QuorvelXPathVariableSet *set, const char *name, XPathNodeArray *nodes);
// Binds the name to a value, which it takes over: a node set moves its
// array into the variable, any other value becomes one typed item.
bool xq_bind(XPathEvalContext *ctx, const char *name, QuorvelXPathResult *value);

// Evaluates an expression; NULL when it fails or when memory ran out
// during the evaluation, whatever it returned: a step that lost an item for
// want of memory must not pass for a complete answer.
QuorvelXPathResult *xq_evaluate(XPathEvalContext *ctx, const XPathAstNode *expression);
// Registers the query's declared functions in a registry of the evaluation
// (the standard functions plus the declared ones); false when memory runs
// out. A query without declarations keeps the context's registry.
bool xq_register_functions(XqEvaluation *evaluation);
void xq_release_functions(XqEvaluation *evaluation);
