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

}  // namespace qvtest
