// Helpers for the compiled-query tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "../xpath/ast_dump.h"
#include "quorvel.h"
#include "xpath/front/parse_state.h"
#include "xquery/query.h"

namespace xqtest {

// Lets a Query release its handle through the library's own free function. unique_ptr skips the
// deleter for a null pointer, so a refused query needs no special care.
struct QueryDeleter {
  void operator()(QuorvelXQuery *query) const { quorvel_xquery_free(query); }
};
using Query = std::unique_ptr<QuorvelXQuery, QueryDeleter>;

// The length goes along with the pointer, so the text needs no terminating zero. A text the parser
// refuses gives an empty Query, which callers must test before reading its fields.
inline Query compile(std::string_view text) { return Query(quorvel_xquery_parse(text.data(), text.size())); }

// The tree of an XPath text in the dump form, for comparing with the trees
// the query holds.
inline std::string xpath_tree(std::string_view text) {
  XPathAstNode *tree = xpath_parse_text(text.data(), text.size(), nullptr, 0, nullptr);
  // The dump is a string of its own, so it must be taken before the tree is freed and stays valid
  // afterwards.
  std::string dumped = xpathtest::dump(tree);
  ast_node_free(tree);
  return dumped;
}
inline std::string tree(const XPathAstNode *node) { return xpathtest::dump(node); }

// Every field of a query as text, for comparing whole queries.
inline std::string describe(const QuorvelXQuery *query) {
  // Two refused queries both give NULL and compare equal, so equal descriptions alone don't show
  // that either text parsed.
  if (!query) return "NULL";
  // Absent names are null pointers, from which a std::string must not be built, so they are
  // written as a dash.
  auto text = [](const char *value) { return std::string(value ? xpathtest::printable(value) : "-"); };
  std::string out;
  for (uint64_t i = 0; i < query->declaration_count; ++i) {
    const XQueryPrologDecl &d = query->declarations[i];
    out += "decl " + std::to_string(d.kind) + " " + text(d.name) + " " + text(d.uri) + " " + text(d.parameters) +
           " " + std::to_string(d.arity) + " " + std::to_string(d.external) + " " + tree(d.expression) + "\n";
  }
  for (uint64_t i = 0; i < query->clause_count; ++i) {
    // The same fields are written whatever the clause kind, so a value left in a field its kind
    // has no use for still shows up as a difference.
    const XQueryClause &c = query->clauses[i];
    out += "clause " + std::to_string(c.kind) + " " + text(c.variable) + " " + text(c.position_variable) + " " +
           tree(c.expression) + " " + std::to_string(c.sliding) + " " + text(c.window_variable) + " " +
           text(c.start_variable) + " " + text(c.start_position_variable) + " " + tree(c.start_condition) + " " +
           text(c.end_variable) + " " + text(c.end_position_variable) + " " + tree(c.end_condition) + " " +
           tree(c.input) + "\n";
  }
  // Both conditions share one line in fixed order, so a where that moves across the grouping
  // changes the text.
  out += "where " + tree(query->where_before_group) + " " + tree(query->where_after_group) + "\n";
  for (uint64_t i = 0; i < query->order_key_count; ++i) {
    const XQueryOrderSpec &k = query->order_keys[i];
    out += "order " + tree(k.key) + " " + std::to_string(k.descending) + " " + std::to_string(k.empty_least) + " " +
           std::to_string(k.clause_ordinal) + "\n";
  }
  // Names and key expressions lie in parallel arrays under one count, so index i must mean the
  // same key in both.
  for (uint64_t i = 0; i < query->group_key_count; ++i)
    out += "group " + text(query->group_names[i]) + " " + tree(query->group_keys[i]) + "\n";
  out += "wrapper " + text(query->wrapper_name) + "\nreturn " + tree(query->return_expression) + "\n";
  return out;
}

}  // namespace xqtest
