// The last child of every element that received children through the fast
// append, per document: an open-addressing table that grows instead of
// forgetting, so that appending stays constant-time for any number of
// parents and any order of appends.
//
// An entry is a hint, checked before use: a node that still has the parent
// and nothing behind it is the last child; one that still has the parent but
// has siblings behind it is a starting point for a short walk forward (the
// nodes added since); anything else is ignored.
#pragma once

#include "core/records/node_records.h"

struct QuorvelDocument;

// The remembered child of `parent`, NULL when none.
QuorvelNode *last_child_table_get(const QuorvelDocument *doc, const QuorvelElement *parent);
// Remembers `last` as the last child of `parent`. A table that cannot grow
// keeps what it holds (later appends walk instead).
void last_child_table_put(QuorvelDocument *doc, const QuorvelElement *parent, QuorvelNode *last);
void last_child_table_free(QuorvelDocument *doc);
