// The check of a public XPath language version before anything is parsed.
#pragma once

// QUORVEL_OK when the text may be evaluated under the version; else the
// status to report: QUORVEL_ERROR_NULL for a NULL text,
// QUORVEL_ERROR_INVALID for a version other than 1, 3 and 31 or for XPath
// 3.x syntax under version 1 (the thread's last error then says which).
int xpath_version_check(const char *expression, int version);

#include <cstddef>

// Whether the text keeps the lexical rules strict XPath 3.1 adds to the
// grammar the parser shares with XPath 1.0: a numeric literal ends at a
// delimiter (`10div 3` is refused). False with an XPST0003 message in
// `message` otherwise.
bool xpath_strict_lexical_ok(const char *expression, char *message, size_t size);
