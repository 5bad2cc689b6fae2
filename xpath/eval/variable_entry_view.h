// A variable entry and an XPath value seen as one another, the payload
// (string, node array) borrowed, not copied: neither view is freed.
#pragma once

#include "xpath/eval/binding_sets.h"
#include "xpath/values/result.h"

// The value as an entry of that kind (the entry's name is left as it
// is); false for a value no entry holds (a function item, a map, an array,
// a typed atomic).
bool xpath_entry_view_of(const QuorvelXPathResult *value, XPathVariableEntry *entry);

// The entry as a value of that kind; an entry of no other kind reads as its
// node set. A string entry without text stays without (read as "").
QuorvelXPathResult xpath_value_view_of(const XPathVariableEntry *entry);
