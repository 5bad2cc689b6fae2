// Where a document type declaration ends. Every reader (the tree parsers,
// the push tokenizer, the well-formedness checker) asks this one scanner, so
// that they agree on which '>' closes the declaration whatever its
// literals, comments, processing instructions and markup declarations hold,
// and however the input is cut into pieces.
#pragma once

#include <cstddef>

struct DoctypeExtent {
  // False when the bytes at hand end before the declaration does (more may
  // come, or the declaration is unterminated).
  bool complete;
  // Offsets from the '<' of "<!DOCTYPE": just past the closing '>', and,
  // when there is an internal subset, just past its '[' and at its ']'
  // (both 0 when there is none).
  size_t end;
  size_t subset_begin;
  size_t subset_end;
};

// Scans the declaration whose "<!DOCTYPE" starts at text (length bytes
// from there). Quoted literals are skipped before the subset and inside
// markup declarations; in the subset, comments and processing instructions
// are skipped whole, and a markup declaration runs to its '>' outside
// literals. Malformed text is not judged here (the well-formedness checker
// does that); it only never makes the scan read outside the bytes given.
DoctypeExtent doctype_extent(const char *text, size_t length);
