// The per-transform accumulator values: for one accumulator over one
// document, the value before and after every node, folded once on the
// first call that needs them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xslt/model/transform_state.h"

struct XsltAccumulatorRecord {
  QuorvelNode *node;
  QuorvelXPathResult *before;  // owned
  QuorvelXPathResult *after;   // owned
};

struct XsltAccumulatorValues {
  const XsltAccumulator *accumulator;  // borrowed
  QuorvelDocument *document;           // borrowed
  XsltAccumulatorRecord *records;      // document order
  size_t record_count;
  size_t record_capacity;
  size_t *slots;  // record index + 1 by node pointer; 0 = empty
  size_t slot_count;
  int32_t computing;
  XsltAccumulatorValues *next;
};

// A copy of a value that shares nothing with it: a node set's pseudo-nodes
// and item carriers are copied too. NULL for NULL or when memory runs out.
QuorvelXPathResult *acc_result_copy(const QuorvelXPathResult *value);
// The record of a node, or NULL.
const XsltAccumulatorRecord *acc_val_for(const XsltAccumulatorValues *values, const QuorvelNode *node);
// Releases every accumulator value set of the state and clears the list;
// NULL is ignored.
void xslt_accs_free(XsltTransformState *state);
