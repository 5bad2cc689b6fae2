// Text runs: adjacent text and CDATA children read as one string.
#pragma once

#include "python/element.h"

namespace qv_accel {

struct ShortStrings;

inline bool is_text_kind(int kind) { return kind == QUORVEL_NODE_TEXT || kind == QUORVEL_NODE_CDATA; }

// The run of text and CDATA siblings that starts at `node` (which must be
// one of them, of kind `kind`), as a str; *after receives the first node
// after the run. Null with the error set when a content is not UTF-8 or
// memory runs out. A short run of one node is served from `table` when
// one is given.
PyObject *text_run_after(QuorvelNode *node, int kind, QuorvelNode **after, ShortStrings *table = nullptr);

// The run that starts at `node`, or None when `node` is null or not text;
// short runs from `table` when one is given.
PyObject *text_run_or_none(QuorvelNode *node, ShortStrings *table = nullptr);

// The registry's table of short texts (made on first use), or null when
// there is no registry or the table cannot be made.
ShortStrings *registry_texts(ElementRegistry *registry);

// The merged text runs of the element's subtree in document order, walked
// with an explicit stack so that the depth of the tree costs heap, not C
// stack.
PyObject *itertext_walk(QuorvelElement *element);

}  // namespace qv_accel
