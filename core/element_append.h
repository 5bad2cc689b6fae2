// Appending children through the editing interface.
#pragma once

#include "core/node_records.h"

// Records a change of the element's children: its child stamp advances and
// its child cursor is cleared; the document (may be NULL) raises its
// mutation counter and drops its element index.
void element_record_child_change(QuorvelElement *parent, QuorvelDocument *doc);

// The node itself when it may be linked into the target document (no
// target, a node without document, the target's own, or one of a document
// the target absorbed); else its copy in the target (an element with its
// subtree, registered for the target). NULL when the copy cannot be made.
QuorvelNode *adopt_for_append(QuorvelNode *node, QuorvelDocument *target);
