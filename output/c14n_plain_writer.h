// The canonical writer of the common document: every element of the
// subtree renders no namespace and sorts its attributes by name alone
// (output/c14n_plain_tag.h), and nothing above the top element is in
// scope. It writes what the general canonical writer writes, in one tight
// walk through a write cursor.
#pragma once

#include "core/records/node_records.h"

struct OutputBuffer;

// Writes the canonical form of the element's subtree (inclusive and
// exclusive forms agree here) and returns true; false, with the buffer as
// it was, when an element of the subtree is not of that kind or the top
// has an element above it: the general writer then takes the subtree.
// True as well when the buffer cannot grow (its error set).
bool c14n_write_plain(OutputBuffer *out, QuorvelElement *top, bool comments);
