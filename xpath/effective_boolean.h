// The effective boolean value as XPath 2.0 and later define it: the empty
// sequence is false, a sequence starting with a node true, a single
// boolean, string, untyped or numeric value its own truth; anything else
// (several atomic values, maps, arrays, functions, dates, QNames, binary
// values) has none.
#pragma once

#include "quorvel.h"

// 0 or 1; -1 when the value has no effective boolean value (FORG0006).
int xpath_effective_boolean(const QuorvelXPathResult *r);
