// Materialising the pending strings of an element's attributes.
#pragma once

#include "core/records/node_records.h"

// Decodes every attribute value of the element still holding entity
// references into the document's pool, and gives every prefixed attribute
// its prefix string.
void attributes_finalize_strings(QuorvelDocument *doc, QuorvelElement *element);
