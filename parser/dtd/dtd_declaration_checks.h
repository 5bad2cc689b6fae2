// The validity constraints XML 1.0 puts on a DTD's own declarations, checked
// before a document is checked against it.
#pragma once

#include <cstddef>

struct QuorvelDtd;

// True when the declarations meet them. False at the first violation, with
// a message naming the constraint (cut to `size` bytes) in `message` and
// the element type concerned, or NULL, in *element (a string of the DTD).
// False too, with *out_of_memory set, when memory runs out.
bool dtd_check_declarations(const QuorvelDtd *dtd, char *message, size_t size, const char **element,
                            bool *out_of_memory);
