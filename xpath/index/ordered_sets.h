// Node sets known to be in document order: membership by binary search on
// the rank table and union by merge, instead of a scan or a sort.
#pragma once

#include "quorvel.h"

struct XPathNodeArray;

// Whether every item of the set is a tree node (element, text, comment,
// CDATA or processing instruction, no pseudo-node) of one document, each
// after the one before it in document order. The verdict is kept on the
// array with its count and the document's mutation counter, so asking
// again about an unchanged array costs nothing. False for an empty set
// or when the rank table cannot be had; without `build_table`, also when
// the document's rank table is not at hand without a walk of its tree.
bool xpath_nodeset_known_ordered(XPathNodeArray *set, bool build_table = true);

// Whether `item` is an item of a set for which xpath_nodeset_known_ordered
// holds: a binary search by document rank (the same record, compared by
// pointer).
bool xpath_ordered_set_holds(const XPathNodeArray *set, const QuorvelNode *item);

// Appends to `target` the items of `source`, both known ordered and of
// one document, so that `target` stays in document order without repeats;
// `source` keeps its items. QUORVEL_ERROR_MEMORY leaves `target` as it was.
// Any other pair is left alone and reported as QUORVEL_ERROR_INVALID_ARGUMENT.
QuorvelStatus xpath_ordered_sets_merge(XPathNodeArray *target, XPathNodeArray *source);

// Gives a copy holding the same items the source's verdict (which is
// checked against the items whenever it is used).
void xpath_nodeset_share_verdict(XPathNodeArray *copy, const XPathNodeArray *source);

// The union of two node sets into `target`, in document order without
// repeats: a merge when both are known ordered, else the items moved over
// (with their ownership) and sorted against `doc`. `source` is left to the
// caller to free. QUORVEL_ERROR_MEMORY when it could not be done.
QuorvelStatus xpath_nodeset_unite(QuorvelDocument *doc, XPathNodeArray *target, XPathNodeArray *source);

// Whether `a` comes before `b`, answered from the ranks when both are tree
// nodes of one document; false (and *before untouched) when the ranks
// cannot tell (the same node, pseudo-nodes, other documents).
bool xpath_ranked_before(const QuorvelNode *a, const QuorvelNode *b, bool *before);
