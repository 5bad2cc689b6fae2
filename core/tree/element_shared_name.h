// Elements sharing one copy of their name: builders that make many elements
// of few names keep one copy per name and document.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"

// A copy of a name shorter than 255 bytes behind the document's
// back-pointer, in its name blocks: elements of that document may share it
// as their local name (names are replaced, never written over). NULL for
// longer names or no memory.
char *element_shared_name(QuorvelDocument *doc, const char *name, size_t length);
// A detached element of the document whose local name is such a shared
// copy (`hash` its element_name_hash) and whose prefix, when not NULL, is
// a string of the document's pool. NULL when memory runs out.
QuorvelElement *element_create_shared(QuorvelDocument *doc, const char *local, size_t length, uint16_t hash,
                                      const char *prefix);
