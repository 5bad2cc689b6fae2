// Pattern facets: waiting for the schema regular-expression engine; until
// then no pattern compiles and a patterned type accepts no value.
#include "schema/xsd/pattern.h"

SchemaPattern *xsd_pattern_compile(const char *, bool *) { return nullptr; }

void xsd_pattern_free(SchemaPattern *) {}

int xsd_pattern_matches(const SchemaPattern *, const char *) { return 0; }

int xsd_pattern_matches_text(const char *, const char *) { return 0; }
