// The grammar check of match patterns.
#pragma once

#include <cstddef>

// Whether a match attribute leaves the grammar of patterns (XSLT 3.0
// §5.5.2); if so the message "XTSE0340: ..." goes to `message`.
bool xslt_pattern_grammar_fault(const char *pattern, char *message, size_t size);
