// Tests that decide which child elements a plan row takes.
#pragma once

#include <cstdint>

#include "core/records/node_records.h"

// "p:x" matches an element with prefix p and local name x; "x" matches
// local name x under any prefix.
bool plan_name_matches(const char *row_name, QuorvelElement *element);
// Mode 0: no namespace URI and no prefix; 1: URI equal to `uri` (NULL on
// either side fails); 3: no prefix; any other mode passes.
bool plan_namespace_passes(uint8_t mode, const char *uri, QuorvelElement *element);
// Every pair has both strings and the element's attribute of that name
// equals the value exactly.
bool plan_predicates_pass(const QuorvelPlanPredicateRow *rows, uint16_t count, QuorvelElement *element);
