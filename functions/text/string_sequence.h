// Results made of plain string items: tokenize, analyze-string's helpers
// and the EXSLT splitters build them piece by piece.
#pragma once

#include <cstddef>

struct XPathNodeArray;
struct QuorvelXPathResult;

struct StringSequence {
  XPathNodeArray *array;  // owns its item carriers
  int failed;             // a piece could not be stored
};

// Appends one plain string item holding a copy of the bytes; marks the
// sequence failed when memory runs out.
void string_sequence_push(StringSequence *sequence, const char *bytes, size_t length);
// The node-set result of the pieces (sequence flag as given); NULL when a
// piece was lost or memory runs out, everything being freed then.
QuorvelXPathResult *string_sequence_finish(StringSequence *sequence, bool sequence_flag);
