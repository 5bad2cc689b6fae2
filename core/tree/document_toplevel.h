// The document's top-level node list: the nodes before and after the root
// element, chained through their own next-sibling links.
#pragma once

#include "core/records/document.h"

// Appends a node at the end of the list, linking the root element first when
// the list does not hold it yet (a non-empty list always contains the root).
void document_toplevel_append(QuorvelDocument *doc, QuorvelNode *node);
// Unlinks a node from the list; false when it is not there.
bool document_toplevel_unlink(QuorvelDocument *doc, QuorvelNode *node);
bool document_toplevel_contains(const QuorvelDocument *doc, const QuorvelNode *node);
