// The steps of the FLWOR tuple stream: enumeration of the clauses,
// grouping, ordering and the collection of return values.
#pragma once

#include "xquery/tuple.h"

// Receives each tuple that passes the pre-group `where`, with its variables
// bound; false fails the evaluation.
struct XqTupleSink {
  bool (*emit)(XqEvaluation *ev, void *state);
  void *state;
};

// Enumerates the clauses in nested-loop order without recursion. False
// when an input expression fails, a binding fails or memory runs out.
bool xq_enumerate(XqEvaluation *ev, XqTupleSink sink);

// Replaces the tuples by one tuple per distinct group key, in order of
// first appearance. False when memory runs out.
bool xq_group(XqEvaluation *ev, const XqClauseNames &names, XqTupleList &tuples);
// Sorts the tuples by the order keys, stably, the last `order by` clause
// first in rank. False when memory runs out.
bool xq_order(XqEvaluation *ev, const XqClauseNames &names, XqTupleList &tuples);

// Collects return values into the query's result.
class XqCollector {
 public:
  explicit XqCollector(XqEvaluation *ev) : ev_(ev) {}
  XqCollector(const XqCollector &) = delete;
  XqCollector &operator=(const XqCollector &) = delete;
  ~XqCollector();
  bool start();
  // Adds the value of one tuple (NULL: nothing), taking it over.
  bool add(QuorvelXPathResult *value);
  // The result: the single tuple's value when it is not a node set, else
  // the collected node set. The collector gives it up.
  QuorvelXPathResult *finish();

 private:
  bool append(QuorvelXPathResult *value);
  XqEvaluation *ev_;
  QuorvelXPathResult *result_ = nullptr;
  QuorvelXPathResult *pending_ = nullptr;  // the first tuple's value, held back
  uint64_t tuples_ = 0;
};
