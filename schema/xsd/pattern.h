// Pattern facets on the schema regular-expression engine. A facet's
// pattern is compiled once, when its type is captured; checks only read
// the compiled form, so they stay safe on many threads at once.
#pragma once

struct SchemaPattern;

// The compiled pattern, or NULL when it does not compile or memory ran out
// (*out_of_memory tells the second case apart).
SchemaPattern *xsd_pattern_compile(const char *pattern, bool *out_of_memory);
void xsd_pattern_free(SchemaPattern *pattern);
// 1 when the whole value matches, else 0 (also when memory runs out).
int xsd_pattern_matches(const SchemaPattern *pattern, const char *value);
