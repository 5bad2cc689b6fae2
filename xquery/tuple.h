// Binding tuples of a FLWOR expression: the variables one pass through
// the clauses bound, kept so that grouping and ordering can rebind them
// later. Each tuple is sized from the variables it holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpath/binding_sets.h"
#include "xquery/evaluation.h"

struct XqTupleVar {
  const char *name;       // borrowed from the query
  XPathNodeArray *items;  // owned; owns copies of its pseudo-nodes
};

// One order key of a tuple, read once before sorting.
struct XqOrderKey {
  char *text;  // NULL for an empty key
  double number;
  double seconds;
  bool is_number;  // the whole text reads as a number
  bool is_time;    // the text is a valid xs:time
};

struct XqTuple {
  XqTupleVar *vars;
  uint32_t var_count;
  XqOrderKey *keys;  // one per order key of the query, or NULL
  uint32_t key_count;
};

// An array of tuple records, 8 at the first append, then doubling.
struct XqTupleList {
  XqTuple **items = nullptr;
  size_t count = 0;
  size_t capacity = 0;

  XqTupleList() = default;
  XqTupleList(const XqTupleList &) = delete;
  XqTupleList &operator=(const XqTupleList &) = delete;
  ~XqTupleList() { clear(); }
  // Takes the tuple over (freed when it cannot be stored).
  bool append(XqTuple *tuple);
  void clear();
  // Takes the other list's tuples; this list's are freed first.
  void replace_with(XqTupleList &other);
};

void xq_tuple_free(XqTuple *tuple);
// A tuple with room for exactly `var_count` variables; NULL without memory.
XqTuple *xq_tuple_new(uint32_t var_count);

// The names every clause binds, and the grouping variables, in clause
// order: what is removed before a tuple is bound again.
struct XqClauseNames {
  const char **names = nullptr;
  size_t count = 0;
  XqClauseNames() = default;
  XqClauseNames(const XqClauseNames &) = delete;
  XqClauseNames &operator=(const XqClauseNames &) = delete;
  ~XqClauseNames();
  bool load(const QuorvelXQuery *query);
};

// Records the clause variables now bound in the context's variable set.
XqTuple *xq_tuple_record(XqEvaluation *ev);
// Removes every clause and grouping variable, then binds the tuple's.
bool xq_rebind(XqEvaluation *ev, const XqClauseNames &names, const XqTuple *tuple);
void xq_unbind_all(XqEvaluation *ev, const XqClauseNames &names);
// Appends copies of the array's items to `to` (pseudo-nodes copied).
bool xq_copy_items(XPathNodeArray *to, const XPathNodeArray *from, bool first_only);
