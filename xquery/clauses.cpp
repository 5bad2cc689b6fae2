// The FLWOR clauses: for, let, windows, where, group by, order by, return.
#include "core/alloc.h"
#include "xquery/front_end.h"
#include "xquery/scan_chars.h"
#include "xquery/span.h"

using namespace xq;

namespace {

constexpr XqSpanRules kBindingSpan{true, true};  // binding values and order keys
constexpr XqSpanRules kPlainSpan{false, false};  // conditions and window input
constexpr XqSpanRules kGroupKeySpan{true, false};  // grouping keys, separated by commas

// Scans one span with the rules and compiles it; NULL when it is empty or
// does not compile.
XPathAstNode *read_span(XqCursor &cursor, XqSpanRules rules) {
  const char *start = cursor.p;
  scan_expr_segment(cursor, rules);
  return parse_expr_span(start, cursor.p);
}

// After `let $x as`: a type name and at most one occurrence indicator.
bool skip_let_type(XqCursor &cursor) {
  scan_ws(cursor);
  size_t length = scan_qname(cursor);
  if (length == 0) return false;
  cursor.p += length;
  if (cursor.at('?') || cursor.at('*') || cursor.at('+')) ++cursor.p;
  return true;
}

bool keep_clause(QuorvelXQuery *query, XQueryClause &clause) {
  if (xq_append_clause(query, clause)) return true;
  xq_clause_partial_free(&clause);
  return false;
}

// `for $x [at $i] in e, ...` or `let $x [as t] := e, ...`.
bool read_bindings(XqCursor &cursor, QuorvelXQuery *query, bool is_for) {
  do {
    XQueryClause clause{};
    clause.kind = is_for ? XQ_CLAUSE_FOR : XQ_CLAUSE_LET;
    bool ok = (clause.variable = parse_dollar_name(cursor)) != nullptr;
    if (ok && is_for) {
      if (take_word(cursor, "at")) ok = (clause.position_variable = parse_dollar_name(cursor)) != nullptr;
      ok = ok && take_word(cursor, "in");
    } else if (ok) {
      if (take_word(cursor, "as")) ok = skip_let_type(cursor);
      ok = ok && take_text(cursor, ":=");
    }
    ok = ok && (clause.expression = read_span(cursor, kBindingSpan)) != nullptr;
    if (!ok) {
      xq_clause_partial_free(&clause);
      return false;
    }
    if (!keep_clause(query, clause)) return false;
  } while (take_text(cursor, ","));
  return true;
}

// `[$v] [at $p] [when condition]` after `start` or `end` of a window.
bool read_window_edge(XqCursor &cursor, char *&variable, char *&position, XPathAstNode *&condition) {
  scan_ws(cursor);
  if (cursor.at('$') && !(variable = parse_dollar_name(cursor))) return false;
  if (take_word(cursor, "at") && !(position = parse_dollar_name(cursor))) return false;
  if (take_word(cursor, "when") && !(condition = read_span(cursor, kPlainSpan))) return false;
  return true;
}

// `for sliding|tumbling window $w in e start ... [end ...]`; the cursor is
// on "sliding" or "tumbling".
bool read_window(XqCursor &cursor, QuorvelXQuery *query) {
  XQueryClause clause{};
  clause.kind = XQ_CLAUSE_WINDOW;
  clause.sliding = peek_word(cursor) == "sliding";
  cursor.p += scan_word(cursor);
  bool ok = take_word(cursor, "window") && (clause.window_variable = parse_dollar_name(cursor)) &&
            take_word(cursor, "in") && (clause.input = read_span(cursor, kPlainSpan)) &&
            take_word(cursor, "start") &&
            read_window_edge(cursor, clause.start_variable, clause.start_position_variable, clause.start_condition);
  if (ok && take_word(cursor, "end"))
    ok = read_window_edge(cursor, clause.end_variable, clause.end_position_variable, clause.end_condition);
  if (!ok) {
    xq_clause_partial_free(&clause);
    return false;
  }
  return keep_clause(query, clause);
}

// One grouping key: `$k [as t] [:= e] [collation "c"]`.
bool read_group_key(XqCursor &cursor, QuorvelXQuery *query) {
  char *name = parse_dollar_name(cursor);
  if (!name) return false;
  XPathAstNode *key = nullptr;
  bool ok = !take_word(cursor, "as") || skip_let_type(cursor);
  if (ok && take_text(cursor, ":=")) {
    ok = (key = read_span(cursor, kGroupKeySpan)) != nullptr;
  } else if (ok) {
    // Without an expression the key is the variable as already bound.
    XqBuffer reference;
    buf_byte(reference, '$');
    buf_str(reference, name);
    ok = !reference.failed && (key = parse_expr_span(reference.bytes, reference.bytes + reference.length));
  }
  std::string_view collation;
  if (ok && take_word(cursor, "collation")) ok = read_string_literal(cursor, collation);
  if (ok && xq_append_group_key(query, name, key)) return true;
  qv::rt_free(name);
  ast_node_free(key);
  return false;
}

// The keys of one `order by` clause.
bool read_order_keys(XqCursor &cursor, QuorvelXQuery *query, uint64_t ordinal) {
  do {
    XQueryOrderSpec order_key{};
    order_key.clause_ordinal = ordinal;
    order_key.key = read_span(cursor, kBindingSpan);
    bool ok = order_key.key != nullptr;
    if (ok && !take_word(cursor, "ascending")) order_key.descending = take_word(cursor, "descending");
    if (ok && take_word(cursor, "empty")) {
      order_key.empty_least = take_word(cursor, "least");
      ok = order_key.empty_least || take_word(cursor, "greatest");
    }
    std::string_view collation;
    if (ok && take_word(cursor, "collation")) ok = read_string_literal(cursor, collation);
    if (!ok || !xq_append_order_key(query, order_key)) {
      ast_node_free(order_key.key);
      return false;
    }
  } while (take_text(cursor, ","));
  return true;
}

// `where c`: the first before any `group by` and the first after it are
// kept; a further one is compiled and dropped.
bool read_where(XqCursor &cursor, QuorvelXQuery *query, bool grouped) {
  XPathAstNode *condition = read_span(cursor, kPlainSpan);
  if (!condition) return false;
  XPathAstNode *&slot = grouped ? query->where_after_group : query->where_before_group;
  if (slot)
    ast_node_free(condition);
  else
    slot = condition;
  return true;
}

}  // namespace

bool read_clauses(XqCursor &cursor, QuorvelXQuery *query) {
  bool grouped = false;
  uint64_t order_clauses = 0;
  for (;;) {
    scan_ws(cursor);
    std::string_view word = peek_word(cursor);
    cursor.p += word.size();
    bool ok = false;
    if (word == "for") {
      XqCursor probe = cursor;
      scan_ws(probe);
      std::string_view next = peek_word(probe);
      if (next == "sliding" || next == "tumbling") {
        cursor = probe;
        ok = read_window(cursor, query);
      } else {
        ok = read_bindings(cursor, query, true);
      }
    } else if (word == "let") {
      ok = read_bindings(cursor, query, false);
    } else if (word == "where") {
      ok = read_where(cursor, query, grouped);
    } else if (word == "group") {
      grouped = true;
      ok = take_word(cursor, "by");
      if (ok) {
        do {
          ok = read_group_key(cursor, query);
        } while (ok && take_text(cursor, ","));
      }
    } else if (word == "stable") {
      ok = true;
    } else if (word == "order") {
      ok = take_word(cursor, "by") && read_order_keys(cursor, query, order_clauses++);
    } else if (word == "return") {
      query->return_expression = parse_expr_span(cursor.p, cursor.end);
      return query->return_expression != nullptr;
    }
    if (!ok) return false;
  }
}
