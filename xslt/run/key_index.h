// The per-transform key indexes behind key(): one index per key name and
// document (the document of the context node: the source, or one read by
// document()), built on the first call that needs it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "functions/collation/collation.h"
#include "xslt/model/transform_state.h"

struct XPathNodeArray;

// Buckets an index starts with; it doubles them whenever it holds twice as
// many values, so a lookup stays one short chain however many values a key has.
inline constexpr size_t kXsltKeyBuckets = 64;

// An entry's value is the comparison text of a key value (see
// grouping_keys.h): values of comparable types meet when `eq` says they are
// equal; NaN is equal to nothing and is never entered.
struct XsltKeyEntry {
  char *value;            // owned comparison text
  uint64_t hash;          // hash of value
  XPathNodeArray *nodes;  // the nodes with this value, in document order
  XsltKeyEntry *next;     // next in the bucket
};

struct XsltKeyIndex {
  char *name;  // owned
  QuorvelDocument *document;  // borrowed: the document the index covers
  XsltKeyEntry **buckets;
  size_t bucket_count;  // a power of two
  size_t entry_count;
  XPathNodeArray *attributes;  // owns the attribute nodes the entries hold; NULL when none
  Collation collation;  // the declarations' collation, for string values
  bool strings;    // a declaration under a version below 2.0: every value compares as a string
  bool composite;  // composite="yes": a node's whole sequence of values is one key
  bool building;   // being built: a key() call that meets it now is circular (XTDE0640)
  XsltKeyIndex *next;
};

// The elements one index build visited for a key whose declarations match
// only elements of a few listed names (by name length and hash), in
// document order: the build of another such key over the same document
// whose names are all listed here visits these instead of walking the tree.
inline constexpr size_t kXsltCandidateNamesMax = 16;

struct XsltKeyCandidates {
  QuorvelDocument *document;  // borrowed, like the indexes' documents
  uint32_t name_count;
  uint8_t lengths[kXsltCandidateNamesMax];
  uint16_t hashes[kXsltCandidateNamesMax];
  XPathNodeArray *nodes;  // owned array of borrowed elements
};

// Adds the node under the value, making the entry when the value is new;
// false when memory runs out.
bool key_index_put(XsltKeyIndex *index, const char *value, QuorvelNode *node);
// Releases every key index of the state (and the kept candidates) and
// clears the list; NULL is ignored.
void xslt_keys_free(XsltTransformState *state);
