// Comparing two parsed trees record by record: what tells whether two
// parsers built the same document from the same text.
#pragma once

#include <string>

#include "quorvel.h"

namespace qvtest {

// "" when the trees are equal in node kinds, header flags, source offsets,
// element names, prefixes, name hashes and counts, attributes (names,
// stored values, prefixes, pending marks, raw lists), text contents,
// element position records and lines; else a description of the first
// difference and where it is. The walk is iterative.
std::string compare_trees(QuorvelDocument *a, QuorvelDocument *b);

// The node after n in document order among top and its descendants (its
// first child, else the next sibling of it or of its nearest ancestor
// below top); NULL after the last.
QuorvelNode *next_in_tree(QuorvelNode *top, QuorvelNode *n);

}  // namespace qvtest
