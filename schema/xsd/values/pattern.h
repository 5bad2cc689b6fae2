// Pattern facets on the schema regular-expression engine. A facet's
// pattern is compiled once, when its type is captured, for whole-value
// matching; checks only read the compiled form, so they stay safe on many
// threads at once.
#pragma once

#include "core/regex/whole_match.h"

// The compiled pattern, or NULL when it does not compile or memory ran out
// (*out_of_memory tells the second case apart).
qv::RegexWholeMatch *xsd_pattern_compile(const char *pattern, bool *out_of_memory);
void xsd_pattern_free(qv::RegexWholeMatch *pattern);
// 1 when the whole value matches, else 0 (also when memory runs out).
int xsd_pattern_matches(const qv::RegexWholeMatch *pattern, const char *value);
