// The per-transform key indexes behind key(): one index per key name over
// the whole source document, built on the first call that names it.
#pragma once

#include <cstddef>

#include "xslt/transform_state.h"

struct XPathNodeArray;

inline constexpr size_t kXsltKeyBuckets = 64;

struct XsltKeyEntry {
  char *value;            // owned key value
  XPathNodeArray *nodes;  // the nodes with this value, in document order
  XsltKeyEntry *next;     // next in the bucket
};

struct XsltKeyIndex {
  char *name;  // owned
  XsltKeyEntry **buckets;
  size_t bucket_count;
  XsltKeyIndex *next;
};

// Adds the node under the value, making the entry when the value is new;
// false when memory runs out.
bool key_index_put(XsltKeyIndex *index, const char *value, QuorvelNode *node);
// Releases every key index of the state and clears the list; NULL is ignored.
void xslt_keys_free(XsltTransformState *state);
