// The matches of EXSLT regexp:match, for callers that keep them otherwise
// than as strings (a transform makes them text nodes).
#pragma once

#include <cstddef>

struct XPathEvalContext;

// Receives one piece: a match's or a group's text (not NUL-terminated);
// false stops the walk.
using ExsltRegexpPiece = bool (*)(void *user, const char *text, size_t length);

// Gives `each` the pieces regexp:match(input, pattern, flags) returns, in
// order (flags may be NULL). False when the pattern does not compile or the
// search fails (the message set in `ctx`), or when `each` stopped the walk.
bool exslt_regexp_pieces(XPathEvalContext *ctx, const char *input, const char *pattern, const char *flags,
                         ExsltRegexpPiece each, void *user);
