// Releasing a compiled query.
#include "core/memory/alloc.h"
#include "xquery/query.h"

// Works for every clause kind, since fields the kind does not use are expected to be null. The
// record is zeroed at the end, so a second call finds no stale pointers.
void xq_clause_partial_free(XQueryClause *clause) {
  if (!clause) return;
  char *strings[] = {clause->variable,       clause->position_variable,       clause->window_variable,
                     clause->start_variable, clause->start_position_variable, clause->end_variable,
                     clause->end_position_variable};
  for (char *text : strings) qv::rt_free(text);
  XPathAstNode *trees[] = {clause->expression, clause->start_condition, clause->end_condition, clause->input};
  for (XPathAstNode *tree : trees) ast_node_free(tree);
  *clause = XQueryClause{};
}

// Contents go before the arrays that hold them, and the record goes last. A half-built query from
// compile_query can be passed too: it starts zeroed, and a declaration is counted only once it is
// stored.
void xq_free(QuorvelXQuery *query) {
  if (!query) return;
  for (uint64_t i = 0; i < query->declaration_count; ++i) {
    XQueryPrologDecl &declaration = query->declarations[i];
    qv::rt_free(declaration.name);
    qv::rt_free(declaration.uri);
    qv::rt_free(declaration.parameters);
    ast_node_free(declaration.expression);
  }
  qv::rt_free(query->declarations);
  for (uint64_t i = 0; i < query->clause_count; ++i) xq_clause_partial_free(&query->clauses[i]);
  qv::rt_free(query->clauses);
  ast_node_free(query->where_before_group);
  ast_node_free(query->where_after_group);
  for (uint64_t i = 0; i < query->order_key_count; ++i) ast_node_free(query->order_keys[i].key);
  qv::rt_free(query->order_keys);
  // One count serves both arrays, so they must have equal length.
  for (uint64_t i = 0; i < query->group_key_count; ++i) {
    qv::rt_free(query->group_names[i]);
    ast_node_free(query->group_keys[i]);
  }
  qv::rt_free(query->group_names);
  qv::rt_free(query->group_keys);
  qv::rt_free(query->wrapper_name);
  ast_node_free(query->return_expression);
  qv::rt_free(query);
}

// Nothing may still be evaluating the query, on this or another thread, when it is released.
extern "C" QUORVEL_API void quorvel_xquery_free(QuorvelXQuery *query) { xq_free(query); }
