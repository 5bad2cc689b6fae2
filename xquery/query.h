// The compiled XQuery query and its parts.
//
// A query is one prolog and one body expression, FLWOR expressions
// included, kept as a syntax tree in `return_expression`. The clause,
// where, order, group and wrapper records stay empty; they are kept for the
// layout of the record. The query owns every
// string and tree in it and is never written once compiled, so it may be
// evaluated on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"
#include "xpath/front/ast.h"

enum XQueryDeclKind : uint32_t {
  XQ_DECL_VARIABLE = 0,
  XQ_DECL_NAMESPACE = 1,
  XQ_DECL_FUNCTION = 2,
  XQ_DECL_DEFAULT_ELEMENT_NAMESPACE = 3,
  XQ_DECL_NO_EFFECT = 4,  // base URI, default function namespace, collation, order
};

struct XQueryPrologDecl {
  uint32_t kind;  // XQueryDeclKind
  char *name;  // variable name without '$', function name as written, or namespace prefix
  char *uri;  // namespace URI as written between the quotes
  char *parameters;  // function parameter names joined by the byte 0x01
  uint64_t arity;
  XPathAstNode *expression;  // variable value, external default, or function body
  uint32_t external;
};

enum XQueryClauseKind : uint32_t {
  XQ_CLAUSE_LET = 0,
  XQ_CLAUSE_FOR = 1,
  XQ_CLAUSE_WINDOW = 2,
};

struct XQueryClause {
  uint32_t kind;  // XQueryClauseKind
  char *variable;  // for, let
  char *position_variable;  // for: the name after `at`
  XPathAstNode *expression;  // for: the sequence; let: the value
  uint32_t sliding;  // window: 1 sliding, 0 tumbling
  char *window_variable;
  char *start_variable;
  char *start_position_variable;
  XPathAstNode *start_condition;
  char *end_variable;
  char *end_position_variable;
  XPathAstNode *end_condition;
  XPathAstNode *input;  // window: the sequence after `in`
};

struct XQueryOrderSpec {
  XPathAstNode *key;
  int32_t descending;
  int32_t empty_least;
  uint64_t clause_ordinal;  // 0 for the first `order by` clause, then one more per clause
};

struct QuorvelXQuery {
  XQueryPrologDecl *declarations;
  uint64_t declaration_count;
  XQueryClause *clauses;
  uint64_t clause_count;
  XPathAstNode *where_before_group;
  XPathAstNode *where_after_group;
  XQueryOrderSpec *order_keys;
  uint64_t order_key_count;
  char **group_names;  // without '$'
  XPathAstNode **group_keys;  // parallel to group_names
  uint64_t group_key_count;
  char *wrapper_name;
  XPathAstNode *return_expression;
};

// Releases the query with every string and tree it owns; NULL is ignored.
void xq_free(QuorvelXQuery *query);
// Releases the strings and trees of a clause (not the record itself).
void xq_clause_partial_free(XQueryClause *clause);

// Appends a declaration, growing the array by exactly one; false when memory
// runs out (the array and the record are then left as they were).
bool xq_append_declaration(QuorvelXQuery *query, const XQueryPrologDecl &declaration);
