// Pattern facets on the schema regular-expression engine.
#include "schema/xsd/values/pattern.h"

#include <cstring>

// A compiled pattern belongs to the caller, who releases it with xsd_pattern_free.
qv::RegexWholeMatch *xsd_pattern_compile(const char *pattern, bool *out_of_memory) {
  return qv::regex_whole_compile(pattern, out_of_memory);
}

void xsd_pattern_free(qv::RegexWholeMatch *pattern) { qv::regex_whole_free(pattern); }

int xsd_pattern_matches(const qv::RegexWholeMatch *pattern, const char *value) {
  // strlen needs a non-null, NUL-terminated value; an empty one is still matched, with length 0.
  return qv::regex_whole_matches(pattern, value, std::strlen(value));
}
