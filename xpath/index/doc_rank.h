// The per-document rank table: every node of the tree mapped to its place
// in document order, rebuilt when the document's mutation counter moves.
#pragma once

#include <cstdint>

#include "quorvel.h"

// Two forms. A tree whose nodes lie in memory in document order (what the
// parsers build) is ranked by address: a node's rank is its distance from
// the first node, and a bitmap with one bit per 8 bytes tells the nodes of
// the tree from other records in between (a parsed tree that the parser
// vouches for starts without it: its table is made without a walk, and the
// bitmap only when an address of unknown origin must be checked). Any other
// tree gets the hash table, sized for its node count at once.
struct XPathDocRankTable {
  const void **keys;           // open addressing by address, NULL = empty
  int64_t *ranks;
  uint64_t count;              // nodes ranked
  uint64_t mask;               // slots - 1
  uint32_t stamp;              // the document's mutation counter at build time
  // Address form (keys NULL):
  uintptr_t base;              // address of the first node in document order
  uint64_t span;               // bytes from base to the last node, inclusive
  uint64_t *members;           // bit (address - base) / 8: a node of the tree
};

inline constexpr uint64_t kRankTableInitialSlots = 512;

// Inserts a node (a node present already keeps its first rank); grows at a
// load of 0.7. false when the table cannot grow (the node is not entered).
bool doc_rank_table_put(XPathDocRankTable *table, const void *node, int64_t rank);
// Ranks the subtree of an element in preorder, each node at 4 x *counter,
// advancing the counter; false when a node could not be entered. Iterative:
// any depth.
bool doc_rank_walk(XPathDocRankTable *table, QuorvelElement *element, int64_t *counter);
// True with the rank when the node is in the table. `node` must be a node
// record of the table's document (an address form without its bitmap ranks
// any record between the first and the last node).
bool doc_rank_lookup(const XPathDocRankTable *table, const void *node, int64_t *rank);
// Whether an address of unknown origin is a node of the document's tree.
bool doc_rank_contains(QuorvelDocument *doc, const void *candidate);
// The document's table, rebuilt when its stamp is not the mutation counter;
// NULL for a document without a root element or when memory runs out
// (the document then keeps no table).
XPathDocRankTable *doc_rank_table_current(QuorvelDocument *doc);
void doc_rank_table_free(XPathDocRankTable *table);
