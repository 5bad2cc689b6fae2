// Shared reading of node-set items by the result accessors.
#pragma once

#include <cstddef>

#include "core/records/node_records.h"

// The item at the index of a node-set result; NULL for markers, an index
// out of range, other kinds and NULL.
const QuorvelNode *result_item_at(const QuorvelXPathResult *result, size_t index);
// The borrowed value text of an item (text, comment, CDATA, instruction
// data, attribute value, namespace URI, carrier value); NULL for others.
const char *result_item_value(const QuorvelNode *item);
