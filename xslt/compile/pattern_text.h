// Reading a match pattern's text outside its literals and braced URIs.
#pragma once

#include <cstddef>

// Whether the character `c` stands in the pattern text outside its
// literals, comments and braced URIs (the "/" of Q{http://...}x is none).
bool xslt_pattern_has_plain(const char *text, size_t length, char c);
