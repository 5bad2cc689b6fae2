// Appending children through the editing interface.
#pragma once

#include "core/records/node_records.h"

// Records a change of the element's children: its child stamp advances and
// its child cursor is cleared; the document (may be NULL) raises its
// mutation counter and drops its element index.
void element_record_child_change(QuorvelElement *parent, QuorvelDocument *doc);
