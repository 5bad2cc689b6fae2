// Collations of the string functions: the Unicode code point collation,
// the HTML ASCII case-insensitive collation and the Unicode Collation
// Algorithm collation (http://www.w3.org/2013/collation/UCA) with its
// strength and alternate parameters, approximated over a built-in table of
// Latin letters (other scripts order by code point, case folded for Greek
// and Cyrillic).
#pragma once

#include <cstddef>
#include <cstdint>

#include "functions/support/core_functions.h"

struct Collation {
  enum class Kind : uint8_t { Codepoint, AsciiCaseless, Uca };
  Kind kind = Kind::Codepoint;
  uint8_t strength = 3;  // 1 primary ... 3 tertiary, 4 quaternary, 5 identical
  bool blanked = false;  // alternate=blanked: spaces and punctuation ignored
};

// Reads a collation URI; false when it names no collation of this library,
// or a UCA collation with fallback=no whose parameters it cannot follow
// exactly (F&O 3.1 §5.3.3).
bool collation_from_uri(const char *uri, Collation *out);
// Whether the URI is a UCA collation URI with fallback=no: one the caller
// may not replace by another collation.
bool collation_refuses_fallback(const char *uri);
// Evaluates a collation argument into *out; false (FOCH0002 for an unknown
// collation) when the call must fail.
bool collation_from_arg(XPathEvalContext *ctx, XPathAstNode *node, Collation *out);

// -1, 0 or 1 as a sorts before, equal to or after b.
int collation_compare(const Collation &c, const char *a, const char *b);

enum class CollationMatch : uint8_t { Prefix, Suffix, Anywhere };
// Finds t in s under the collation: true with [*begin, *end) the bytes of s
// that matched (the first match), false when there is none or memory ran
// out (*failed is then set).
bool collation_find(const Collation &c, const char *s, const char *t, CollationMatch where, size_t *begin,
                    size_t *end, bool *failed);

// The collation key of s in base64: bytes whose unsigned order is the
// collation's order (qv::rt_free); NULL when memory runs out.
char *collation_key(const Collation &c, const char *s);

// Two items (carrier texts) compared under a collation other than the code
// point one: *applies is set when both are strings or untyped values, and
// the answer is then whether the collation finds them equal.
bool collation_items_equal(const Collation &c, const char *a, const char *b, bool *applies);
