// Copies of element subtrees into another document's pool.
#pragma once

#include "core/node_records.h"

// Deep copy of the element's subtree into doc's pool, detached; NULL when
// memory runs out.
QuorvelElement *copy_subtree_detached(QuorvelElement *element, QuorvelDocument *doc);
