// The attributes of a parsed element as the source text gave them.
//
// The parser keeps them as a list in the element's extension record only
// when they differ from the element's attribute records (namespace
// declarations, normalised, decoded or pending values). Otherwise it marks
// the element (kElementRawIsAttributes) and the records answer for the
// list, until the first change of the element's attributes makes the list
// real.
#pragma once

#include "core/records/node_records.h"

// Makes the list of a marked element real before its attributes change;
// true when there is nothing to do or it was made, false when memory runs
// out (the element is then left as it was).
bool element_raw_attributes_keep(QuorvelElement *element);
